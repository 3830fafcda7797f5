/*
 * Builds a fixed-size about dialog in code, and finds and starts a system monitor. The constructor
 * places the widgets by twips coordinates, draws the picture and fills in the version text. The
 * System Info button goes through StartSysInfo, which asks find_system_info_program for a path and
 * then either starts it detached or shows a message. The settings are asked at each click, not
 * when the dialog opens.
 */
#include "gui/frame/form_about.h"

#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStringList>

#include "outside/dialogs.h"
#include "outside/services.h"
#include "outside/settings_store.h"
#include "outside/units.h"

namespace frame {

using outside::twips_rect;

QString about_version_text(int major, int minor, int revision) {
    return QStringLiteral("Version %1.%2.%3").arg(major).arg(minor).arg(revision);
}

namespace {

// The desktop programs that System Info looks for along the PATH, in this
// order, when the settings name none.
const QStringList& system_info_programs() {
    // Built once on first use and kept, so the returned reference stays valid. With both hardinfo2
    // and lxtask installed, hardinfo2 is taken.
    static const QStringList programs = {
        QStringLiteral("hardinfo2"),
        QStringLiteral("hardinfo"),
        QStringLiteral("gnome-system-monitor"),
        QStringLiteral("plasma-systemmonitor"),
        QStringLiteral("ksysguard"),
        QStringLiteral("mate-system-monitor"),
        QStringLiteral("xfce4-taskmanager"),
        QStringLiteral("lxtask"),
    };
    return programs;
}

}  // namespace

QString find_system_info_program() {
    // A program named in the settings wins and is returned as it stands. The list below is then
    // not tried, even if the named program cannot be started.
    const QString named = outside::get_setting(QStringLiteral("Quendra"), QStringLiteral("Pelorin"),
                                               QString::fromLatin1(kSystemInfoKey), QString());
    if (!named.isEmpty()) return named;
    for (const QString& name : system_info_programs()) {
        // findExecutable gives an absolute path or an empty string, so a program found here passes
        // the full-path test in StartSysInfo.
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty()) return found;
    }
    return QString();
}

void StartSysInfo() {
    // An empty result is not an absolute path either, so finding no program and failing to start
    // one end in the same message.
    const QString program = find_system_info_program();
    // Only a full path is started: nothing is looked up in the current folder.
    if (QFileInfo(program).isAbsolute() && QProcess::startDetached(program, {})) return;
    outside::message_box(QStringLiteral("System Information Is Unavailable At This Time"),
                         outside::vbOKOnly);
}

namespace {

// A sounding curve over a grid: the program's picture.
QPixmap about_picture(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 200, 200), 1));
    // Three lines each way at the quarters of the square: for a size of 80 they stand at 20, 40
    // and 60.
    for (int i = 1; i < 4; ++i) {
        p.drawLine(i * size / 4, 0, i * size / 4, size);
        p.drawLine(0, i * size / 4, size, i * size / 4);
    }
    QPainterPath curve;
    curve.moveTo(4, size * 0.7);
    curve.cubicTo(size * 0.35, size * 0.75, size * 0.45, size * 0.15, size - 4, size * 0.35);
    p.setPen(QPen(QColor(0, 0, 160), 3));
    p.drawPath(curve);
    p.setBrush(QColor(200, 0, 0));
    p.setPen(Qt::NoPen);
    // On a path of one curve the fraction is the Bezier parameter, not the distance travelled, so
    // the dots are not evenly spaced. At 0.5 the dot sits at 0.425 of the width and about 0.47 of
    // the height.
    for (double t : {0.1, 0.3, 0.5, 0.7, 0.9}) p.drawEllipse(curve.pointAtPercent(t), 3, 3);
    return pm;
}

}  // namespace

// Every widget gets the dialog or Frame_bottom as its parent, so Qt frees them all with the
// dialog.
frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Pelorin"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // The height is the top part of 1300 twips plus the 2745 of Frame_bottom, which is placed at
    // 1300 below; these numbers have to change together.
    setFixedSize(outside::twips_to_pixels(8100), outside::twips_to_pixels(1300 + 2745));

    QFont bold(QStringLiteral("Arial"));
    bold.setPointSizeF(8.5);
    bold.setBold(true);
    QFont title_font(QStringLiteral("Arial"));
    title_font.setPointSizeF(13.5);
    title_font.setBold(true);

    Image1 = new QLabel(this);
    Image1->setGeometry(twips_rect(5, 7, 1164, 1165));
    Image1->setScaledContents(true);
    // Drawn after setGeometry, because the picture's size is taken from the label's width.
    Image1->setPixmap(about_picture(Image1->width()));
    lblTitle = new QLabel(this);
    lblTitle->setGeometry(twips_rect(1296, 216, 4752, 480));
    lblTitle->setFont(title_font);
    lblVersion = new QLabel(this);
    lblVersion->setGeometry(twips_rect(1290, 660, 4755, 225));
    lblVersion->setFont(bold);

    Frame_bottom = new QFrame(this);
    Frame_bottom->setGeometry(twips_rect(0, 1300, 8100, 2745));
    // Two strips that touch, grey from 90 to 105 twips and white from 105 to 135, look like one
    // engraved line across the frame.
    auto* grey = new QFrame(Frame_bottom);
    grey->setGeometry(twips_rect(0, 90, 8100, 15));
    grey->setStyleSheet(QStringLiteral("background: rgb(128,128,128)"));
    auto* white = new QFrame(Frame_bottom);
    white->setGeometry(twips_rect(0, 105, 8100, 30));
    white->setStyleSheet(QStringLiteral("background: white"));
    Label_disclaimer = new QLabel(
        QStringLiteral("Warning: this program is protected by copyright law. Results depend on "
                       "the data and the settings chosen; check them before relying on them."),
        Frame_bottom);
    Label_disclaimer->setGeometry(twips_rect(120, 495, 5445, 915));
    Label_disclaimer->setFont(bold);
    Label_disclaimer->setWordWrap(true);
    Command_SystemInfo = new QPushButton(QStringLiteral("System Info ..."), Frame_bottom);
    Command_SystemInfo->setGeometry(twips_rect(6240, 615, 1635, 345));
    Command_memory_status = new QPushButton(QStringLiteral("Memory Status"), Frame_bottom);
    Command_memory_status->setGeometry(twips_rect(6240, 1020, 1635, 345));
    Command_Done = new QPushButton(QStringLiteral("Done"), Frame_bottom);
    Command_Done->setGeometry(twips_rect(6240, 1470, 1635, 345));
    for (QPushButton* b : {Command_SystemInfo, Command_memory_status, Command_Done})
        b->setFont(bold);

    connect(Command_SystemInfo, &QPushButton::clicked, this,
            [this] { Command_SystemInfo_Click(); });
    connect(Command_memory_status, &QPushButton::clicked, this,
            [this] { Command_memory_status_Click(); });
    connect(Command_Done, &QPushButton::clicked, this, [this] { Command_Done_Click(); });

    // Load
    lblVersion->setText(about_version_text(outside::version_major(), outside::version_minor(),
                                           outside::version_revision()));
    lblTitle->setText(QStringLiteral("Pelorin"));
}

void frmAbout::Command_SystemInfo_Click() { StartSysInfo(); }
void frmAbout::Command_Done_Click() { accept(); }

}  // namespace frame
