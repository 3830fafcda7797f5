// The about box: title, version, a notice, and a button that starts a system
// information program when the user's settings name one.
#pragma once

#include <QDialog>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;

namespace frame {

class frmAbout : public QDialog {
    Q_OBJECT
  public:
    explicit frmAbout(QWidget* parent = nullptr);

    QLabel* Image1;
    QLabel* lblTitle;
    QLabel* lblVersion;
    QFrame* Frame_bottom;
    QLabel* Label_disclaimer;
    QPushButton* Command_SystemInfo;
    QPushButton* Command_memory_status;
    QPushButton* Command_Done;

    void Command_SystemInfo_Click();
    void Command_memory_status_Click() {}
    void Command_Done_Click();
};

// The settings key (section "Pelorin") naming the system information program.
inline constexpr const char* kSystemInfoKey = "SystemInfoProgram";

// Starts the system information program named in the per-user settings when
// that file exists and is executable; otherwise shows "System Information Is
// Unavailable At This Time". Nothing named by outside data is started.
void StartSysInfo();

// How a program is started (detached, no shell); tests replace it.
extern std::function<bool(const QString& program)> start_detached_program;

// "Version 2.1.3" for version 2.1.3.
QString about_version_text(int major, int minor, int revision);

}  // namespace frame
