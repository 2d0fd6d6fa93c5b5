// The window's folder search meeting folders it cannot list: they are named,
// with the reason, in one warning once the add batch is over, and the movies
// it could reach are added all the same.
#include <sys/stat.h>

#include "AppTestSupport.h"
#include "platform/Messages.h"
#include "support/ModesBindRoot.h"

using apptest::ColumnTexts;
using apptest::WriteMovie;

namespace {

class FolderSearchWarningTest : public apptest::WindowTest {};

TEST_F(FolderSearchWarningTest, FoldersThatCannotBeListedAreNamedInOneWarning) {
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    const std::string root = File("movies");
    for (const std::string& folder : {root, root + "/locked", File("shut")}) ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    WriteMovie(root + "/a.swf", 0);
    WriteMovie(root + "/locked/b.swf", 0);
    WriteMovie(File("shut/c.swf"), 0);
    for (const std::string& folder : {root + "/locked", File("shut")}) ASSERT_EQ(chmod(folder.c_str(), 0), 0);

    {
        testsupport::AsNobody nobody;
        ASSERT_TRUE(nobody.Ok());
        dlg->OpenFromCommandLine({QString::fromStdString(root), QString::fromStdString(File("shut"))});
    }
    Settle();
    EXPECT_EQ(ColumnTexts(dlg->m_swfList, 8), QStringList({QString::fromStdString(root + "/a.swf")}));
    ASSERT_EQ(dialogs.History().size(), 1u);
    const ScriptedDialogs::Shown& warning = dialogs.History()[0];
    EXPECT_EQ(warning.text, QString::fromStdString("下面的文件夹无法读取，其中的 Swf 文件没有添加。\n\n"
                                                    "无法打开文件夹：权限不够\n    " +
                                                    root + "/locked\n    " + File("shut") + "\n"));
    EXPECT_EQ(warning.caption, QStringLiteral("Sonfex"));
    EXPECT_EQ(warning.icon, MessageIcon::Warning);
    EXPECT_TRUE(dlg->isEnabled());
}

}  // namespace
