// scoopa's window in a process of its own, started as scoopa starts (the
// same signal handling and application object), with the movies chosen and
// the output folder given, for the tests that end it by a signal mid-batch:
//
//   scoopa_batch_program FOLDER MOVIE...
//
// prints each message the batch shows, one a line.
#include <cstdio>

#include <QApplication>
#include <QLineEdit>

#include "files/EndingSignals.h"
#include "scoopa/OutputFolder.h"
#include "scoopa/ScoopaPrompts.h"
#include "scoopa/TMain.h"

namespace {

class GivenMovies : public ScoopaPrompts {
public:
    explicit GivenMovies(QStringList movies) : movies_(std::move(movies)) {}
    bool ChooseMovies(QWidget*, const TOpenDialog&, QStringList& files) override {
        files = movies_;
        return true;
    }
    QString ChooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    void ShowMessage(QWidget*, const QString&, const QString& text) override { Print(text); }
    void ShowError(QWidget*, const QString&, const QString& text) override { Print(text); }

private:
    static void Print(const QString& text) { std::printf("%s\n", text.toUtf8().constData()); }
    QStringList movies_;
};

}  // namespace

int main(int argc, char** argv) {
    HandleEndingSignals();
    QApplication application(argc, argv);
    if (argc < 3) return 2;
    QStringList movies;
    for (int i = 2; i < argc; ++i) movies << QString::fromLocal8Bit(argv[i]);
    GivenMovies prompts(movies);
    TMain Main(prompts);
    Main.show();
    Main.e_dir2->setText(WithTrailingSeparator(QString::fromLocal8Bit(argv[1])));
    Main.b_openClick();
    return 0;
}
