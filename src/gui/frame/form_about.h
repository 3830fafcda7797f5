// The about box: title, version, a notice, and a button that starts the
// desktop's system information program.
#pragma once

#include <QDialog>
#include <QString>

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

// The settings key (section "Pelorin" of "Quendra") that names the system
// information program by its full path.
inline constexpr const char* kSystemInfoKey = "SystemInfoProgram";

// The program System Info starts: the one the settings name, else the first
// desktop system monitor of a fixed list found on the PATH; empty when there
// is none.
QString find_system_info_program();

// Starts that program on its own (the about box does not wait for it). With
// none, or when it cannot be started, shows "System Information Is
// Unavailable At This Time" (OK only).
void StartSysInfo();

// "Version 2.1.3" for version 2.1.3.
QString about_version_text(int major, int minor, int revision);

}  // namespace frame
