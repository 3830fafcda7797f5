/*
 * Looks up one file along the search path or shows a system-files report, in one dialog with two
 * layouts. Both buttons lead to Command_find_file_in_path_Click, which clears the old results,
 * shows the widgets of its mode, hides the others and fills them from the functions in base.
 * place_for_report switches between the design layout and one grown to fit the report. It measures
 * against the size and box that the constructor saves, so those must be set before its first call.
 */
#include "gui/frame/form_find_file.h"

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>

#include "base/search_path.h"
#include "base/system_report.h"
#include "outside/dialogs.h"
#include "outside/file_utility.h"
#include "outside/services.h"
#include "outside/units.h"

namespace frame {

using outside::twips_rect;

namespace {
// This also limits the height of the dialog, since the dialog grows with the report box.
constexpr int kReportRows = 30;
}

Form_find_file::Form_find_file(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Check File Path"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(outside::twips_to_pixels(12000), outside::twips_to_pixels(3780));
    QFont bold(QStringLiteral("Arial"));
    bold.setPointSizeF(8.5);
    bold.setBold(true);

    Frame_find_file_in_path = new QFrame(this);
    Frame_find_file_in_path->setGeometry(rect());
    QWidget* f = Frame_find_file_in_path;
    // Slots 1, 2, 3 and 12 of Label1 are filled here and the others stay null, so test a slot
    // before using it in a loop.
    auto label = [&](int index, const QString& text, QRect r) {
        Label1[index] = new QLabel(text, f);
        Label1[index]->setGeometry(r);
        Label1[index]->setFont(bold);
    };
    label(3, QStringLiteral("CWD"), twips_rect(330, 315, 975, 255));
    Text_CWD = new QLineEdit(f);
    Text_CWD->setGeometry(twips_rect(1365, 300, 9930, 315));
    label(2, QStringLiteral("App folder"), twips_rect(330, 795, 975, 255));
    Text_app_folder = new QLineEdit(f);
    Text_app_folder->setGeometry(twips_rect(1365, 780, 9930, 315));
    label(12, QStringLiteral("File Name"), twips_rect(330, 1425, 975, 255));
    Text_file_name = new QLineEdit(f);
    Text_file_name->setGeometry(twips_rect(1365, 1410, 6780, 285));
    Command_find_file_in_path[0] = new QPushButton(QStringLiteral("Check if File is in PATH"), f);
    Command_find_file_in_path[0]->setGeometry(twips_rect(8310, 1380, 2955, 315));
    label(1, QStringLiteral("Path"), twips_rect(330, 1920, 975, 255));
    Text_file_path = new QPlainTextEdit(f);
    Text_file_path->setGeometry(twips_rect(1365, 1890, 9915, 675));
    // Lies over the path box and the version row, so it and they must not be visible together; the
    // dialog starts with the report hidden.
    RichText_file_path = new QTextEdit(f);
    RichText_file_path->setGeometry(twips_rect(1350, 1860, 9915, 1215));
    RichText_file_path->setReadOnly(true);
    // Without wrapping, one line of text is one row on screen, which the width and height sums in
    // place_for_report count on.
    RichText_file_path->setLineWrapMode(QTextEdit::NoWrap);
    RichText_file_path->hide();
    Label_version = new QLabel(QStringLiteral("Version"), f);
    Label_version->setGeometry(twips_rect(330, 2775, 975, 255));
    Label_version->setFont(bold);
    Text_version = new QLineEdit(f);
    Text_version->setGeometry(twips_rect(1365, 2760, 9930, 315));
    Command_find_file_in_path[1] = new QPushButton(QStringLiteral("Check Vesperon Files"), f);
    Command_find_file_in_path[1]->setGeometry(twips_rect(1350, 3210, 2955, 315));
    List_DLL = new QListWidget(f);
    List_DLL->setGeometry(twips_rect(4560, 3210, 4485, 240));
    List_DLL->hide();
    Command_done = new QPushButton(QStringLiteral("Done"), f);
    Command_done->setGeometry(twips_rect(9870, 3180, 1335, 345));
    for (QPushButton* b :
         {Command_find_file_in_path[0], Command_find_file_in_path[1], Command_done})
        b->setFont(bold);

    connect(Command_find_file_in_path[0], &QPushButton::clicked, this,
            [this] { Command_find_file_in_path_Click(0); });
    connect(Command_find_file_in_path[1], &QPushButton::clicked, this,
            [this] { Command_find_file_in_path_Click(1); });
    connect(Command_done, &QPushButton::clicked, this, [this] { Command_done_Click(); });

    // The fixed reference for later layouts. Working from the current geometry instead would make
    // the growth of repeated reports add up.
    design_size_ = size();
    design_report_ = RichText_file_path->geometry();

    Text_CWD->setText(QDir::toNativeSeparators(outside::current_folder()));
    Text_app_folder->setText(outside::program_folder());
}

void Form_find_file::Command_find_file_in_path_Click(int index) {
    // Cleared before either branch, so an empty name or a failed look-up leaves no earlier answer
    // on show.
    Text_version->clear();
    Text_file_path->clear();
    RichText_file_path->clear();
    if (index == 0) {
        // Takes back the growth of an earlier report before the path and version boxes return.
        place_for_report(false);
        Text_file_path->show();
        Text_version->show();
        Label_version->show();
        RichText_file_path->hide();
        QString name = Text_file_name->text().trimmed();
        if (name.isEmpty()) return;
        // The path variable is split only while the directory list is empty, so later look-ups
        // reuse the list. A text that comes back is shown, and the look-up goes on all the same.
        if (base::search_directories_count() == 0) {
            const QString undefined = base::split_path_variable();
            if (!undefined.isEmpty()) outside::message_box(undefined, outside::vbOKOnly);
        }
        QString buffer(256, QLatin1Char(' ')), failure;
        if (base::find_file_in_path(name, buffer, &failure) <= 0) {
            // Not found; say so when the name could not be looked for at all.
            if (!failure.isEmpty())
                outside::message_box(
                    QStringLiteral("An error occurred while locating the file: ") + failure,
                    outside::vbOKOnly);
            return;
        }
        Text_file_path->setPlainText(buffer);
        // The buffer went in as 256 blanks, so what is left of them has to go before it can serve
        // as a file name.
        Text_version->setText(base::get_file_version(outside::trim_at_nul(buffer).trimmed()));
    } else {
        RichText_file_path->show();
        Text_file_path->hide();
        Label_version->hide();
        Text_version->hide();
        const base::SystemFilesReport report = base::system_files_report();
        List_DLL->clear();
        List_DLL->addItems(report.modules);
        RichText_file_path->setPlainText(report.lines.join(QLatin1Char('\n')));
        // Must follow setPlainText, because it measures the text in the box. The messages come
        // last, when the report is already laid out behind them.
        place_for_report(true);
        outside::show_messages(report.messages);
    }
}

void Form_find_file::place_for_report(bool report) {
    // The box only grows from the design size, so a short report keeps it. With a design width of
    // 600 pixels, a widest line of 700 and an edge of 20, the box becomes 720 wide and the dialog
    // grows by 120.
    QRect box = design_report_;
    if (report) {
        const QFontMetrics fm(RichText_file_path->font());
        int widest = 0;
        const QStringList lines = RichText_file_path->toPlainText().split(QLatin1Char('\n'));
        for (const QString& line : lines) widest = std::max(widest, fm.horizontalAdvance(line));
        // Frame, document margins and a little room for the cursor.
        const int edge = 2 * RichText_file_path->frameWidth() +
                         2 * qRound(RichText_file_path->document()->documentMargin()) + 8;
        // Up to kReportRows rows show at once; a longer report scrolls.
        const int rows = std::min(static_cast<int>(lines.size()), kReportRows);
        // A vertical scroll bar takes room from the text, so its width is added when one is
        // needed: 30 lines add nothing, 31 do.
        const int scroll_bar = static_cast<int>(lines.size()) > kReportRows
                                   ? RichText_file_path->verticalScrollBar()->sizeHint().width()
                                   : 0;
        box.setWidth(std::max(box.width(), widest + edge + scroll_bar));
        box.setHeight(std::max(box.height(), rows * fm.lineSpacing() + edge));
    }
    RichText_file_path->setGeometry(box);
    // The button row keeps its design distance below the report box.
    const int below = box.bottom() - design_report_.bottom();
    // Both differences are 0 in the design layout, so the same moves also put everything back.
    const int right = box.right() - design_report_.right();
    // Only the corner of each rectangle is used, hence the zero sizes. The positions repeat those
    // in the constructor and must change with them.
    Command_find_file_in_path[1]->move(twips_rect(1350, 3210, 0, 0).topLeft() + QPoint(0, below));
    List_DLL->move(twips_rect(4560, 3210, 0, 0).topLeft() + QPoint(0, below));
    Command_done->move(twips_rect(9870, 3180, 0, 0).topLeft() + QPoint(right, below));
    setFixedSize(design_size_ + QSize(right, below));
    // Comes after setFixedSize, since rect() must already have the new size; otherwise the frame
    // would cut off the grown part.
    Frame_find_file_in_path->setGeometry(rect());
}

void Form_find_file::Command_done_Click() { accept(); }

}  // namespace frame
