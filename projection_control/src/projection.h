// The control Projection: shows, edits, checks and derives one
// coordinate-system definition.
#pragma once

#include <QWidget>
#include <array>
#include <map>

#include "qnd_projection/projection_interface.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace qnd {

class Projection : public QWidget, public ProjectionControl {
    Q_OBJECT

  public:
    explicit Projection(QWidget* parent = nullptr);

    // ProjectionControl
    QWidget* widget() override { return this; }
    int CoordinateSystem(QVariant& trValue) override;
    int setCoordinateSystem(const QVariant& trValue, int ierr) override;
    QString error_string() const override { return error_; }
    void set_message_handler(MessageHandler handler) override {
        message_handler_ = std::move(handler);
    }

    // Typed forms of the property, for callers in this library's tests.
    int read_coordinate_system(qnd::CoordSystem& out);
    int write_coordinate_system(const qnd::CoordSystem& cs, int ierr);

    // State of one instance.
    qnd::CoordSystem held_coord_system;
    int editing_allowed = 0;
    bool showing_definition = false;
    QString display_name;

    // The form.
    std::array<QLabel*, 13> Label{};
    QFrame* Frame_projection_type = nullptr;
    QComboBox* Combo_projection = nullptr;
    QLineEdit* Text_zone_number = nullptr;
    QWidget* Spin1 = nullptr;
    QToolButton* Spin1_up = nullptr;
    QToolButton* Spin1_down = nullptr;
    QComboBox* Combo_spheroid = nullptr;
    QLineEdit* Text_ERMapper_Name = nullptr;
    QComboBox* Combo_hemisphere = nullptr;
    QPushButton* Command_edit_parameters = nullptr;
    QFrame* Frame_enable_editing = nullptr;
    QLineEdit* Text_false_east = nullptr;
    QLineEdit* Text_false_north = nullptr;
    QLineEdit* Text_scale_factor = nullptr;
    QLineEdit* Text_longitude_origin = nullptr;
    QLineEdit* Text_latitude_origin = nullptr;
    QLineEdit* Text_zone_width = nullptr;
    std::array<QLineEdit*, 3> Text_standard_parallel{};  // indices 1 and 2
    QPushButton* Command_reset = nullptr;
    QFrame* Frame_projection_display = nullptr;

    // Handlers (also called from code where a programmatic change stands for
    // a user's choice).
    void Combo_projection_Click();
    void Combo_hemisphere_Click();
    void Command_edit_parameters_Click();
    void Command_reset_Click();
    void Spin1_SpinDown();
    void Spin1_SpinUp();
    void parameter_box_Change();

    // Puts held_coord_system into the form; false for a projection code the
    // list cannot show.
    bool show_coord_system();
    void read_projection_fields();
    // 0 when every check passes, -1 after telling the user the first fault.
    void validate_projection_fields(int& ierr);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void build_form();
    int tell(const QString& text);
    // The parameter panel locked; Edit Parameters and Reset shown (Reset
    // not yet usable) when editing is allowed, hidden otherwise.
    void lock_parameters();
    // Spin1: the zone number one down (from above 0) or up (from below
    // 999); a zone number that is not a number stays as it is.
    void step_zone_number(int step);
    // The boxes of the parameter panel.
    std::array<QLineEdit*, 8> parameter_boxes() const;
    void remember_shown_texts();
    // The value of a box: the held value while the box still shows what the
    // control put there, so that nothing the user left alone is re-rounded.
    bool box_unchanged(const QLineEdit* box) const;

    MessageHandler message_handler_;
    QString error_;
    std::map<const QLineEdit*, QString> shown_texts_;
};

}  // namespace qnd
