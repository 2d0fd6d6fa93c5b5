// The sortable list: sorting by header clicks, the parent's notice, row data
// and the cells the rows own.
#include <algorithm>
#include <memory>
#include <vector>

#include <QHeaderView>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/SortListCtrl.h"
#include "platform/FileHelpers.h"
#include "platform/Messages.h"

namespace {

// The list's parent: records every WM_LIST_SORTED it is sent.
class SortWatcher : public QWidget {
public:
    struct Notice {
        qintptr column, ascending;
    };
    std::vector<Notice> notices;

protected:
    bool event(QEvent* event) override {
        if (event->type() == static_cast<QEvent::Type>(WM_LIST_SORTED)) {
            const auto* message = static_cast<CPostedMessage*>(event);
            notices.push_back({message->wParam, message->lParam});
            return true;
        }
        return QWidget::event(event);
    }
};

class SortListTest : public testing::Test {
protected:
    void SetUp() override {
        parent.resize(640, 400);
        list = new CSortListCtrl(&parent);
        list->setGeometry(0, 0, 640, 400);
        for (int column = 0; column < 5; ++column)
            list->InsertColumn(column, QString("c%1").arg(column), Qt::AlignLeft, 100);
        parent.show();
    }

    // Adds rows whose texts are given column by column.
    void AddRows(const std::vector<std::vector<QString>>& rows) {
        for (const auto& texts : rows) {
            const int row = list->InsertRow(list->GetItemCount(), texts[0]);
            for (size_t column = 1; column < texts.size(); ++column)
                list->SetItemText(row, static_cast<int>(column), texts[column]);
        }
    }

    QStringList Column(int column) const {
        QStringList texts;
        for (int row = 0; row < list->GetItemCount(); ++row) texts << list->GetItemText(row, column);
        return texts;
    }

    void ClickHeader(int column) {
        QHeaderView* header = list->header();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        PumpMessages();
    }

    SortWatcher parent;
    CSortListCtrl* list = nullptr;  // owned by parent
};

TEST_F(SortListTest, NumbersSortAsTextAndTheParentIsTold) {
    for (int i = 1; i <= 12; ++i) AddRows({{QString::number(i), QString("row %1").arg(i)}});
    ClickHeader(0);
    EXPECT_EQ(Column(0), QStringList({"1", "10", "11", "12", "2", "3", "4", "5", "6", "7", "8", "9"}));
    EXPECT_EQ(Column(1).first(), QStringLiteral("row 1"));
    EXPECT_EQ(Column(1)[1], QStringLiteral("row 10"));  // the other cells move with their row
    ASSERT_EQ(parent.notices.size(), 1u);
    EXPECT_EQ(parent.notices[0].column, 0);
    EXPECT_EQ(parent.notices[0].ascending, 1);
}

TEST_F(SortListTest, RepeatedClicksToggleAndAnotherColumnStartsAscending) {
    AddRows({{"1", "", "", "b", "z"}, {"2", "", "", "c", "x"}, {"3", "", "", "a", "y"}});
    struct Step {
        int column;
        bool ascending;
        QStringList order;  // texts of the clicked column, top to bottom
    };
    const Step steps[] = {
        {3, true, {"a", "b", "c"}},
        {3, false, {"c", "b", "a"}},
        {3, true, {"a", "b", "c"}},
        {4, true, {"x", "y", "z"}},
        {3, true, {"a", "b", "c"}},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        ClickHeader(steps[i].column);
        EXPECT_EQ(list->m_sortColumn, steps[i].column);
        EXPECT_EQ(list->m_sortAscending, steps[i].ascending ? 1 : 0);
        EXPECT_EQ(Column(steps[i].column), steps[i].order);
        ASSERT_EQ(parent.notices.size(), i + 1);
        EXPECT_EQ(parent.notices.back().column, steps[i].column);
        EXPECT_EQ(parent.notices.back().ascending, steps[i].ascending ? 1 : 0);
    }
}

TEST_F(SortListTest, EmptyListStillTellsTheParent) {
    EXPECT_EQ(list->m_sortColumn, -1);
    EXPECT_EQ(list->m_sortAscending, 1);
    ClickHeader(2);
    ASSERT_EQ(parent.notices.size(), 1u);
    EXPECT_EQ(parent.notices[0].column, 2);
    EXPECT_EQ(parent.notices[0].ascending, 1);
}

TEST_F(SortListTest, KeysAreCutAt259Bytes) {
    // Equal in their first 259 bytes (the last character is cut whole): their
    // order stays as it was, whichever way is sorted.
    const QString common = QString(256, 'x') + QStringLiteral("中");  // 259 bytes in UTF-8
    AddRows({{"first", common + "b"}, {"second", common + "a"}, {"third", QString(300, 'w')}});
    list->SortByColumn(1, true);
    EXPECT_EQ(Column(0), QStringList({"third", "first", "second"}));
    list->SortByColumn(1, false);
    EXPECT_EQ(Column(0), QStringList({"first", "second", "third"}));
}

TEST_F(SortListTest, RowDataSurvivesSorts) {
    int a = 0, b = 0, c = 0;
    AddRows({{"b"}, {"c"}, {"a"}, {"none"}});
    EXPECT_EQ(list->GetRowData(0), nullptr);
    EXPECT_TRUE(list->SetRowData(0, &b));
    EXPECT_TRUE(list->SetRowData(1, &c));
    EXPECT_TRUE(list->SetRowData(2, &a));
    EXPECT_FALSE(list->SetRowData(4, &a));
    EXPECT_EQ(list->GetRowData(-1), nullptr);
    EXPECT_EQ(list->GetRowData(4), nullptr);
    EXPECT_EQ(list->InsertRow(99, "d", &a), 4);  // appended, with data at once

    for (bool ascending : {true, false, true}) {
        list->SortByColumn(0, ascending);
        for (int row = 0; row < list->GetItemCount(); ++row) {
            const QString text = list->GetItemText(row, 0);
            void* expected = text == "a" || text == "d" ? &a : text == "b" ? &b : text == "c" ? static_cast<void*>(&c) : nullptr;
            EXPECT_EQ(list->GetRowData(row), expected) << text.toStdString();
        }
    }
}

TEST_F(SortListTest, EachDeletedRowFreesExactlyOneCell) {
    const int before = SortCell::LiveCount();
    int first = 1, middle = 2, last = 3;
    AddRows({{"1"}, {"2"}, {"3"}});
    list->SetRowData(0, &first);
    list->SetRowData(1, &middle);
    list->SetRowData(2, &last);
    EXPECT_EQ(SortCell::LiveCount(), before + 3);

    list->DeleteRow(1);
    EXPECT_EQ(SortCell::LiveCount(), before + 2);
    EXPECT_EQ(list->GetRowData(0), &first);
    EXPECT_EQ(list->GetRowData(1), &last);

    list->DeleteRow(5);  // no such row: nothing freed
    list->DeleteRow(-1);
    EXPECT_EQ(SortCell::LiveCount(), before + 2);

    list->DeleteAllRows();
    EXPECT_EQ(SortCell::LiveCount(), before);
    EXPECT_EQ(list->GetItemCount(), 0);

    AddRows({{"4"}, {"5"}});
    delete list;  // the control frees its rows' cells when it goes
    list = nullptr;
    EXPECT_EQ(SortCell::LiveCount(), before);
}

TEST_F(SortListTest, NewRowsAreAppendedAfterASort) {
    AddRows({{"b"}, {"a"}});
    list->SortByColumn(0, false);
    AddRows({{"c"}});
    EXPECT_EQ(Column(0), QStringList({"b", "a", "c"}));
    EXPECT_EQ(list->m_sortColumn, 0);
    EXPECT_EQ(list->m_sortAscending, 0);
}

// Each cell keeps what was put in it, whatever the other cells of its row
// hold: texts of any length, columns left empty, paths as their bytes (also
// bytes that are not UTF-8), a path replaced by a text and back; and all of
// it moves with its row.
TEST_F(SortListTest, CellsKeepTheirTextsAndPathBytesThroughSorts) {
    const QString longText = QString(150, QChar(0x4E2D)) + "end";  // 453 bytes of UTF-8
    const std::string oddPath = "/m/caf\xE9/\xFF.swf";             // not UTF-8
    struct Row {
        QString key;       // column 4, the sort column
        QString text1;     // column 1, empty when not set
        std::string path;  // column 2 as a path, none when empty
    };
    const Row rows[] = {
        {"b", longText, oddPath},
        {"c", "", ""},
        {"a", "x", "/m/plain.swf"},
    };
    for (const Row& r : rows) {
        const int row = list->InsertRow(list->GetItemCount(), "n");
        list->SetItemText(row, 4, r.key);  // columns 1 to 3 stay empty
        if (!r.text1.isEmpty()) list->SetItemText(row, 1, r.text1);
        if (!r.path.empty()) list->SetItemPath(row, 2, r.path);
    }
    list->SetItemPath(1, 3, "/m/was-a-path.swf");
    list->SetItemText(1, 3, "now text");  // the text replaces the path bytes
    list->SetItemText(2, 3, "was text");
    list->SetItemPath(2, 3, oddPath);  // and the other way round

    for (bool ascending : {true, false}) {
        list->SortByColumn(4, ascending);
        const QStringList order = ascending ? QStringList({"a", "b", "c"}) : QStringList({"c", "b", "a"});
        ASSERT_EQ(Column(4), order);
        for (int row = 0; row < 3; ++row) {
            const Row& r = *std::find_if(std::begin(rows), std::end(rows),
                                         [&](const Row& candidate) { return candidate.key == order[row]; });
            SCOPED_TRACE(r.key.toStdString());
            EXPECT_EQ(list->GetItemText(row, 0), QStringLiteral("n"));
            EXPECT_EQ(list->GetItemText(row, 1), r.text1);
            EXPECT_EQ(list->GetItemPath(row, 2), r.path);
            EXPECT_EQ(list->GetItemText(row, 2), PathToText(r.path));
            EXPECT_EQ(list->GetItemText(row, 5), QString());  // never set
        }
    }
    const int rowOfC = list->m_sortAscending == 1 ? 2 : 0;
    const int rowOfA = 2 - rowOfC;
    EXPECT_EQ(list->GetItemText(rowOfC, 3), QStringLiteral("now text"));
    EXPECT_EQ(list->GetItemPath(rowOfC, 3), "now text");
    EXPECT_EQ(list->GetItemPath(rowOfA, 3), oddPath);
}

// The selected rows and the row with the focus stay with their rows when the list is sorted.
TEST_F(SortListTest, SelectionAndFocusFollowTheirRowsThroughASort) {
    AddRows({{"d"}, {"b"}, {"a"}, {"c"}});
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->SetRowSelected(0, true);  // d
    list->SetRowSelected(2, true);  // a
    list->SetCurrentRow(1);         // b
    list->SortByColumn(0, true);
    EXPECT_EQ(Column(0), QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(list->GetSelectedRows(), std::vector<int>({0, 3}));
    EXPECT_EQ(list->GetCurrentRow(), 1);
    list->SortByColumn(0, false);
    EXPECT_EQ(list->GetSelectedRows(), std::vector<int>({0, 3}));
    EXPECT_EQ(list->GetCurrentRow(), 2);
    EXPECT_EQ(list->GetItemText(list->GetCurrentRow(), 0), QStringLiteral("b"));
}

// What the screen shows of a widget: its window's backing store, which only
// the repaints the widget asked for have drawn into.
QImage OnScreen(QWidget& widget) {
    const QPoint at = widget.mapTo(widget.window(), QPoint(0, 0));
    return widget.screen()
        ->grabWindow(widget.window()->winId(), at.x(), at.y(), widget.width(), widget.height())
        .toImage();
}

// A cell changed in sight is repainted at once; one changed out of sight is
// shown with its new text when it comes into sight. Two lists side by side,
// one changed after it was painted and one given the final texts from the
// start, look the same at every step.
TEST(SortListPainting, ChangedCellsShowTheirNewTextsInSightOrNot) {
    QWidget window;
    window.resize(420, 200);
    CSortListCtrl changed(&window), reference(&window);
    changed.setGeometry(0, 0, 200, 200);
    reference.setGeometry(210, 0, 200, 200);
    for (CSortListCtrl* list : {&changed, &reference}) {
        list->setFocusPolicy(Qt::NoFocus);  // no row is drawn with the focus
        list->InsertColumn(0, "n", Qt::AlignLeft, 60);
        list->InsertColumn(1, "text", Qt::AlignRight, 100);
        for (int row = 0; row < 300; ++row) {
            list->InsertRow(row, QString::number(row));
            const bool final = list == &reference && (row == 1 || row == 250);
            list->SetItemText(row, 1, final ? QString("new %1").arg(row) : QString("old %1").arg(row));
        }
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    PumpMessages();
    ASSERT_NE(OnScreen(changed), OnScreen(reference));

    changed.SetItemText(1, 1, "new 1");
    changed.SetItemText(250, 1, "new 250");
    PumpMessages();
    EXPECT_EQ(OnScreen(changed), OnScreen(reference));
    for (CSortListCtrl* list : {&changed, &reference}) {
        list->scrollTo(list->model()->index(250, 0), QAbstractItemView::PositionAtTop);
    }
    PumpMessages();
    EXPECT_EQ(OnScreen(changed), OnScreen(reference));
}

TEST(SortListWithoutParent, SortsAndPostsNothing) {
    CSortListCtrl list;
    list.InsertColumn(0, "c0", Qt::AlignRight, 50);
    list.InsertRow(0, "2");
    list.InsertRow(1, "1");
    list.SortByColumn(0, true);
    PumpMessages();
    EXPECT_EQ(list.GetItemText(0, 0), QStringLiteral("1"));
    EXPECT_EQ(list.topLevelItem(0)->textAlignment(0) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

}  // namespace
