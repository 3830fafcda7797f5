/*
 * Shows one coordinate-system definition in lists and text boxes, lets the user edit it and hands
 * it back checked and derived. A write stores the record in held_coord_system and shows it; a read
 * checks the texts first, then copies them into held_coord_system and derives the parameters
 * through call_crdprm. Reset shows the held record again. shown_texts_ remembers what the boxes
 * last stood for, so that untouched boxes leave the held numbers exact, and showing_definition
 * keeps the list handlers from filling in defaults during a showing.
 */
#include "projection.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <algorithm>

#include "crdprm_binding.h"

namespace qnd {

namespace {

// Design positions, in pixels; captions and lists widen where the font
// needs more room to show their texts whole.
constexpr int kRowHeight = 22;
constexpr int kCaptionWidth = 80;
constexpr int kListWidth = 192;
constexpr int kParameterWidth = 136;
// Room a list needs beside its text (frame and arrow).
constexpr int kListExtra = 36;

// A scale factor shows at least four decimals ("0.9996", "1.0000") and as
// many more as it has ("0.99962").
QString scale_factor_text(double v) {
    QString t = shortest_number_text(v);
    // A text with an exponent passes unchanged, as counting the characters after its point would
    // count the exponent too.
    if (t.contains(QLatin1Char('e'))) return t;
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    const qsizetype decimals = dot < 0 ? 0 : t.size() - dot - 1;
    // Only texts with fewer than four decimals are rewritten, so no digit is rounded away: 1 gives
    // "1", which has none, and becomes "1.0000", while 0.99962 has five and stays.
    if (decimals < 4) t = QString::number(v, 'f', 4);
    return t;
}

}  // namespace

Projection::Projection(QWidget* parent) : QWidget(parent) {
    // The form comes first, because showing a definition writes into its lists and boxes.
    build_form();
    // Creation shows a freshly prepared definition; editing stays off until
    // the host writes the property.
    init_coordinate_system(held_coord_system);
    show_coord_system();
}

// Places the widgets at fixed positions worked out from the font, then sets the initial texts and
// connects the signals. The connections come last, so the initial texts run no handler.
void Projection::build_form() {
    const QFontMetrics fm = fontMetrics();
    // The larger of `least` and the widest text plus `extra`: with 80 and 6, a caption 90 pixels
    // wide gives 96.
    auto widest = [&fm](const QStringList& texts, int least, int extra) {
        int w = least;
        for (const QString& t : texts) w = std::max(w, fm.horizontalAdvance(t) + extra);
        return w;
    };
    QStringList spheroid_names;
    for (const auto& sp : kSpheroids) spheroid_names << QString::fromLatin1(sp.name);
    const int caption_width = widest(
        {QStringLiteral("Projection"), QStringLiteral("Ellipsoid"), QStringLiteral("Hemisphere")},
        kCaptionWidth, 6);
    const int list_left = 8 + caption_width;
    // The three lists share one width, taken from the longest entry of them all, so they line up.
    const int list_width =
        widest(projection_names() + spheroid_names + hemisphere_names(), kListWidth, kListExtra);
    const int right_caption_left = list_left + list_width + 10;
    const int right_caption_width =
        widest({QStringLiteral("Zone Number"), QStringLiteral("ERM Name")}, kCaptionWidth, 6);
    const int right_box_left = right_caption_left + right_caption_width;
    const int w =
        widest({QStringLiteral("False Easting"), QStringLiteral("False Northing"),
                QStringLiteral("Scale Factor"), QStringLiteral("Longitude Origin"),
                QStringLiteral("Latitude Origin"), QStringLiteral("Zone Width"),
                QStringLiteral("Standard Parallel 1"), QStringLiteral("Standard Parallel 2")},
               kParameterWidth, 6);
    const int button_width = widest({QStringLiteral("Edit Parameters")}, 156, 16);
    // At the least widths the first three terms agree: the right captions start at 8 + 80 + 192 +
    // 10 = 290 and their boxes at 370, so 370 + 85 and 290 + 156 + 9 both give 455. The panel then
    // needs 3 * 136 + 40 = 448. A wider font makes one of the terms grow, and the form follows the
    // largest.
    const int width = std::max({455, right_box_left + 85, right_caption_left + button_width + 9,
                                3 * w + 8 * 2 + 8 * 2 + 8});
    setFixedSize(width, 271);
    auto label = [this](int index, const QString& caption, QWidget* parent, int x, int y, int w) {
        auto* l = new QLabel(caption, parent);
        l->setObjectName(QStringLiteral("Label_%1").arg(index));
        l->setGeometry(x, y, w, kRowHeight);
        Label[index] = l;
    };
    auto box = [](const QString& name, QWidget* parent, int x, int y, int w) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(name);
        e->setGeometry(x, y, w, kRowHeight);
        return e;
    };

    // Row 1.
    Frame_projection_type = new QFrame(this);
    Frame_projection_type->setObjectName(QStringLiteral("Frame_projection_type"));
    Frame_projection_type->setGeometry(0, 0, right_caption_left - 4, 34);
    label(0, QStringLiteral("Projection"), Frame_projection_type, 8, 8, caption_width);
    Combo_projection = new QComboBox(Frame_projection_type);
    Combo_projection->setObjectName(QStringLiteral("Combo_projection"));
    Combo_projection->setGeometry(list_left, 8, list_width, kRowHeight);
    Combo_projection->addItems(projection_names());

    label(1, QStringLiteral("Zone Number"), this, right_caption_left, 8, right_caption_width);
    Text_zone_number = box(QStringLiteral("Text_zone_number"), this, right_box_left, 8, 56);
    Spin1 = new QWidget(this);
    Spin1->setObjectName(QStringLiteral("Spin1"));
    Spin1->setGeometry(right_box_left + 58, 8, 18, kRowHeight);
    Spin1_up = new QToolButton(Spin1);
    Spin1_up->setObjectName(QStringLiteral("Spin1_up"));
    Spin1_up->setArrowType(Qt::UpArrow);
    Spin1_up->setGeometry(0, 0, 18, kRowHeight / 2);
    Spin1_down = new QToolButton(Spin1);
    Spin1_down->setObjectName(QStringLiteral("Spin1_down"));
    Spin1_down->setArrowType(Qt::DownArrow);
    Spin1_down->setGeometry(0, kRowHeight / 2, 18, kRowHeight / 2);

    // Row 2.
    label(2, QStringLiteral("Ellipsoid"), this, 8, 40, caption_width);
    Combo_spheroid = new QComboBox(this);
    Combo_spheroid->setObjectName(QStringLiteral("Combo_spheroid"));
    Combo_spheroid->setGeometry(list_left, 40, list_width, kRowHeight);
    // The code travels as the item's data because position and code differ: code 21 sits at index
    // 7 and code 8 at index 9.
    for (const auto& s : kSpheroids) Combo_spheroid->addItem(QString::fromLatin1(s.name), s.code);
    label(12, QStringLiteral("ERM Name"), this, right_caption_left, 40, right_caption_width);
    Text_ERMapper_Name = box(QStringLiteral("Text_ERMapper_Name"), this, right_box_left, 40, 76);

    // Row 3.
    label(3, QStringLiteral("Hemisphere"), this, 8, 72, caption_width);
    Combo_hemisphere = new QComboBox(this);
    Combo_hemisphere->setObjectName(QStringLiteral("Combo_hemisphere"));
    Combo_hemisphere->setGeometry(list_left, 72, list_width, kRowHeight);
    Combo_hemisphere->addItems(hemisphere_names());
    Command_edit_parameters = new QPushButton(QStringLiteral("Edit Parameters"), this);
    Command_edit_parameters->setObjectName(QStringLiteral("Command_edit_parameters"));
    Command_edit_parameters->setGeometry(right_caption_left, 72, button_width, kRowHeight + 2);
    Command_edit_parameters->setToolTip(
        QStringLiteral("Click on this to allow editing of the projection defintions"));

    // Row 4: the parameter panel.
    Frame_enable_editing = new QFrame(this);
    Frame_enable_editing->setObjectName(QStringLiteral("Frame_enable_editing"));
    Frame_enable_editing->setFrameShape(QFrame::StyledPanel);
    Frame_enable_editing->setGeometry(4, 104, width - 8, 162);
    // Three columns of width w with gaps of 8: for w = 136 they start at 8, 152 and 296, and the
    // last ends at 432 in a panel at least 440 wide.
    const int col[3] = {8, 16 + w, 24 + 2 * w};
    // Makes one caption with its box below. Rows are 52 pixels apart, so row 2 has its caption at
    // 108 and its box at 128.
    auto pair = [&](int index, const QString& caption, const QString& name, int c, int row) {
        label(index, caption, Frame_enable_editing, col[c], 4 + row * 52, w);
        QLineEdit* e = box(name, Frame_enable_editing, col[c], 24 + row * 52, w);
        e->setToolTip(caption + QStringLiteral(" for the currently selected Projection"));
        return e;
    };
    Text_false_east =
        pair(4, QStringLiteral("False Easting"), QStringLiteral("Text_false_east"), 0, 0);
    Text_false_north =
        pair(5, QStringLiteral("False Northing"), QStringLiteral("Text_false_north"), 1, 0);
    Text_scale_factor =
        pair(6, QStringLiteral("Scale Factor"), QStringLiteral("Text_scale_factor"), 2, 0);
    Text_longitude_origin =
        pair(7, QStringLiteral("Longitude Origin"), QStringLiteral("Text_longitude_origin"), 0, 1);
    Text_latitude_origin =
        pair(8, QStringLiteral("Latitude Origin"), QStringLiteral("Text_latitude_origin"), 1, 1);
    Text_zone_width =
        pair(9, QStringLiteral("Zone Width"), QStringLiteral("Text_zone_width"), 2, 1);
    // The index is the number of the parallel, so elements 1 and 2 are the ones used.
    Text_standard_parallel[1] = pair(10, QStringLiteral("Standard Parallel 1"),
                                     QStringLiteral("Text_standard_parallel_1"), 0, 2);
    Text_standard_parallel[2] = pair(11, QStringLiteral("Standard Parallel 2"),
                                     QStringLiteral("Text_standard_parallel_2"), 1, 2);
    Command_reset = new QPushButton(QStringLiteral("Reset"), Frame_enable_editing);
    Command_reset->setObjectName(QStringLiteral("Command_reset"));
    Command_reset->setGeometry(col[2], 24 + 2 * 52, w, kRowHeight + 2);
    Command_reset->setToolTip(QStringLiteral("Restore the original projection defintions"));

    // The cover shown for a Local Grid: everything but the projection row.
    Frame_projection_display = new QFrame(this);
    Frame_projection_display->setObjectName(QStringLiteral("Frame_projection_display"));
    Frame_projection_display->setAutoFillBackground(true);
    Frame_projection_display->setGeometry(rect());
    Frame_projection_display->hide();
    // The projection row has to lie above the cover, or the user could not choose another
    // projection while a Local Grid is shown.
    Frame_projection_type->raise();

    // Initial texts (replaced at once by the first showing).
    Text_zone_number->setText(QStringLiteral("0"));
    Text_false_east->setText(QStringLiteral("0"));
    Text_false_north->setText(QStringLiteral("0"));
    Text_scale_factor->setText(QStringLiteral("0.9996"));
    Text_longitude_origin->setText(QStringLiteral("000 0 0.00"));
    Text_latitude_origin->setText(QStringLiteral("000 0 0.00"));
    Text_standard_parallel[1]->setText(QStringLiteral("000 0 0.00"));
    Text_standard_parallel[2]->setText(QStringLiteral("000 0 0.00"));
    Text_zone_width->setText(QStringLiteral("6 0 0.00"));

    // activated comes only from a choice by the user, not from setCurrentIndex. Code that sets a
    // list itself therefore calls the handler too where it needs its effect.
    connect(Combo_projection, &QComboBox::activated, this, [this] { Combo_projection_Click(); });
    connect(Combo_hemisphere, &QComboBox::activated, this, [this] { Combo_hemisphere_Click(); });
    connect(Command_edit_parameters, &QPushButton::clicked, this,
            [this] { Command_edit_parameters_Click(); });
    connect(Command_reset, &QPushButton::clicked, this, [this] { Command_reset_Click(); });
    connect(Spin1_up, &QToolButton::clicked, this, [this] { Spin1_SpinUp(); });
    connect(Spin1_down, &QToolButton::clicked, this, [this] { Spin1_SpinDown(); });
    // A box's Change runs for every change of its text, typed or set.
    for (QLineEdit* e : parameter_boxes())
        connect(e, &QLineEdit::textChanged, this, [this] { parameter_box_Change(); });
}

// Keeps the cover as large as the control and the projection row above it.
void Projection::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Frame_projection_display->setGeometry(rect());
    Frame_projection_type->raise();
}

// Shows a refusal through the host's handler when there is one, else in a modal box that blocks
// until it is closed. The result is the button pressed, 1 standing for OK here; the checks below
// ignore it.
int Projection::tell(const QString& text) {
    if (message_handler_) return message_handler_(text, 0, QString());
    QMessageBox box(this);
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return 1;
}

// ---- the property -------------------------------------------------------------

int Projection::CoordinateSystem(QVariant& trValue) {
    // Reading into a local record leaves `trValue` untouched unless the whole read succeeds.
    qnd::CoordSystem cs;
    const int r = read_coordinate_system(cs);
    if (r == 0) trValue = QVariant::fromValue(cs);
    return r;
}

// Checks, reads, derives and copies out, in that order. The check must come first: a refusal then
// returns -1 with held_coord_system unchanged and error_ empty, since the user has already been
// told. `out` is written only on success.
int Projection::read_coordinate_system(qnd::CoordSystem& out) {
    error_.clear();
    int ierr = 0;
    validate_projection_fields(ierr);
    if (ierr != 0) return -1;
    read_projection_fields();
    // Cleared before the derivation, so a failed call cannot leave an earlier true beside newly
    // entered values.
    held_coord_system.valid = false;
    // A Local Grid has nothing to derive and needs no numerical library. Its first derived element
    // is set to 0, so the record ends up not valid, yet the read still returns 0.
    if (held_coord_system.projection <= 0) {
        held_coord_system.derived_parameters[0] = 0;
    } else if (!call_crdprm(held_coord_system, error_)) {
        return -2;  // held_coord_system keeps the entered values
    }
    // Usable only when the derivation gave a usable parameter block.
    held_coord_system.valid =
        held_coord_system.projection > 0 && held_coord_system.derived_parameters[0] > 0;
    // The held fields now match the texts, so a further read without edits leaves these fields as
    // they are.
    remember_shown_texts();
    out = held_coord_system;
    return 0;
}

int Projection::setCoordinateSystem(const QVariant& trValue, int ierr) {
    error_.clear();
    // The type must match exactly. Without this test, value() would turn an unsuitable variant
    // into a default record, which would then be shown as if the host had sent it.
    if (trValue.metaType() != QMetaType::fromType<qnd::CoordSystem>()) {
        error_ = QStringLiteral("The value given is not a coordinate system definition");
        return -1;
    }
    return write_coordinate_system(trValue.value<qnd::CoordSystem>(), ierr);
}

int Projection::write_coordinate_system(const qnd::CoordSystem& cs, int ierr) {
    error_.clear();
    // Tested before anything is stored, so a refused record leaves the held one and the display as
    // they were. Negative codes pass here and become 0 in show_coord_system.
    if (cs.projection >= kProjectionCount) {
        error_ = QStringLiteral("The projection code %1 is not one the control knows")
                     .arg(cs.projection);
        return -1;
    }
    held_coord_system = cs;
    editing_allowed = ierr <= 0 ? 1 : 0;
    show_coord_system();
    return 0;
}

// ---- showing and reading back -------------------------------------------------------

bool Projection::show_coord_system() {
    // A reference, not a copy: the corrections made below go into the held record itself and so
    // come back to the host at the next read.
    qnd::CoordSystem& cs = held_coord_system;
    if (cs.projection >= kProjectionCount) return false;
    // Set until all boxes are filled. Otherwise the two list handlers called below would put their
    // default parameters into the boxes.
    showing_definition = true;

    // Only the first bar splits the name: "A|B|C" gives the display name "A" and the box text
    // "B|C". read_projection_fields joins the two again.
    const qsizetype bar = cs.Name.indexOf(QLatin1Char('|'));
    if (bar < 0) {
        Text_ERMapper_Name->clear();
        display_name = cs.Name;
    } else {
        display_name = cs.Name.left(bar);
        Text_ERMapper_Name->setText(cs.Name.mid(bar + 1));
    }

    // Brings the codes into the range of the lists before they serve as indexes: projection -1
    // becomes 0, and hemisphere 0 becomes 2, which selects index 1.
    if (cs.projection < 0) cs.projection = 0;
    if (cs.datum < 1) cs.datum = 1;
    if (cs.hemisphere != 1 && cs.hemisphere != 2) cs.hemisphere = 2;

    Combo_projection->setCurrentIndex(cs.projection);
    // During a showing this call only shows or hides the cover, which setCurrentIndex alone would
    // not do.
    Combo_projection_Click();
    // An ellipsoid code no entry carries shows no entry; reading back then
    // keeps the held code rather than inventing another.
    Combo_spheroid->setCurrentIndex(Combo_spheroid->findData(cs.datum));
    Combo_hemisphere->setCurrentIndex(cs.hemisphere - 1);
    Combo_hemisphere_Click();

    Text_zone_number->setText(QString::number(cs.zone_number));
    Text_longitude_origin->setText(format_dms_angle(cs.Origin_Longitude, kLongitude));
    Text_latitude_origin->setText(format_dms_angle(cs.Origin_Latitude, kLatitude));
    Text_standard_parallel[1]->setText(format_dms_angle(cs.Standard_parallel_1, kLatitude));
    Text_standard_parallel[2]->setText(format_dms_angle(cs.Standard_parallel_2, kLatitude));
    Text_false_east->setText(shortest_number_text(cs.false_easting));
    Text_false_north->setText(shortest_number_text(cs.false_northing));
    Text_scale_factor->setText(scale_factor_text(cs.scale_factor));
    Text_zone_width->setText(format_dms_angle(cs.zone_width, kPlainAngle));

    // Comes after the texts, because setting them while the panel is still open for editing
    // enables Reset through parameter_box_Change; locking turns it off again.
    lock_parameters();
    showing_definition = false;
    // Taken last, when each box has its final text.
    remember_shown_texts();
    return true;
}

// Closes the parameter panel and sets the two buttons by editing_allowed. When editing is allowed,
// Edit Parameters reappears and Reset waits, disabled, for a first change; otherwise both are
// hidden and the panel stays closed.
void Projection::lock_parameters() {
    Frame_enable_editing->setEnabled(false);
    if (editing_allowed == 1) {
        Command_reset->setEnabled(false);
        Command_reset->setVisible(true);
        Command_edit_parameters->setVisible(true);
    } else {
        Command_reset->setVisible(false);
        Command_edit_parameters->setVisible(false);
    }
}

// The boxes whose texts stand for floating-point fields. Being in this list makes a box take part
// both in enabling Reset and in the comparison with the shown texts.
std::array<QLineEdit*, 8> Projection::parameter_boxes() const {
    return {Text_false_east,           Text_false_north,     Text_scale_factor,
            Text_longitude_origin,     Text_latitude_origin, Text_standard_parallel[1],
            Text_standard_parallel[2], Text_zone_width};
}

void Projection::remember_shown_texts() {
    shown_texts_.clear();
    for (QLineEdit* e : parameter_boxes()) shown_texts_[e] = e->text();
}

// True when the text equals the one remembered. A box that was never remembered counts as changed,
// so its text is read.
bool Projection::box_unchanged(const QLineEdit* box) const {
    const auto it = shown_texts_.find(box);
    return it != shown_texts_.end() && it->second == box->text();
}

// Copies the form into held_coord_system. It reports no errors, so validate_projection_fields has
// to accept the texts first: leading_number would otherwise quietly turn a text that is no number
// into 0.
void Projection::read_projection_fields() {
    qnd::CoordSystem& cs = held_coord_system;
    const QString erm = Text_ERMapper_Name->text();
    // With a blank ERM name the bar is left out as well. Otherwise the text is kept as typed,
    // outer blanks included.
    cs.Name = erm.trimmed().isEmpty() ? display_name : display_name + QLatin1Char('|') + erm;
    // The list is filled in code order from 0, so index and projection code are the same number.
    cs.projection = Combo_projection->currentIndex();
    if (Combo_spheroid->currentIndex() >= 0)
        cs.datum = Combo_spheroid->currentData().toInt();
    else if (cs.datum < 1)
        cs.datum = 1;
    cs.hemisphere = Combo_hemisphere->currentIndex() + 1;
    int zone = 0;
    // Halves go to the even neighbour: "55.5" gives 56 and "54.5" gives 54.
    if (round_half_even_to_int(leading_number(Text_zone_number->text()), zone))
        cs.zone_number = zone;

    // An untouched box keeps the held value. The shown text stops at ten decimals of a second and
    // may be rounded, so reading it back could shift an angle that nobody edited.
    auto angle = [this](QLineEdit* box, double& field, int kind) {
        if (box_unchanged(box)) return;
        double v = field;
        if (parse_dms_angle(box->text(), v, kind)) field = v;
    };
    angle(Text_longitude_origin, cs.Origin_Longitude, kLongitude);
    angle(Text_latitude_origin, cs.Origin_Latitude, kLatitude);
    angle(Text_standard_parallel[1], cs.Standard_parallel_1, kLatitude);
    angle(Text_standard_parallel[2], cs.Standard_parallel_2, kLatitude);
    angle(Text_zone_width, cs.zone_width, kPlainAngle);
    auto number = [this](QLineEdit* box, double& field) {
        // The same rule for plain numbers: only an edited box replaces the held value.
        if (!box_unchanged(box)) field = leading_number(box->text());
    };
    number(Text_false_east, cs.false_easting);
    number(Text_false_north, cs.false_northing);
    number(Text_scale_factor, cs.scale_factor);
}

// ---- the check ----------------------------------------------------------------------

void Projection::validate_projection_fields(int& ierr) {
    // Refused until the end is reached, so each early return below leaves -1.
    ierr = -1;
    const int p = Combo_projection->currentIndex();
    const bool grid = p == kAustralianMapGrid || p == kUniversalTransverseMercator;
    const bool conic = p >= kLambertConformal && p <= kEquidistantConic;

    double zone_value = 0;
    const bool zone_numeric = parse_full_number(Text_zone_number->text(), zone_value);
    if (grid) {
        if (!zone_numeric) {
            tell(QStringLiteral("Zone number must be numeric"));
            return;
        }
        int zone = 0;
        // Tested after rounding, as the value will be stored: "0.5" rounds to 0 and is refused,
        // while "0.6" becomes zone 1.
        if (!round_half_even_to_int(zone_value, zone) || zone <= 0) {
            tell(QStringLiteral("Zone number must be positive"));
            return;
        }
    }
    // All four angles are parsed here, but their ranges matter only to the conic projections. For
    // the others, the end of the method asks just that they can be read.
    double sp1 = 0, sp2 = 0, lon = 0, lat = 0;
    const bool sp1_ok = parse_dms_angle(Text_standard_parallel[1]->text(), sp1, kLatitude);
    const bool sp2_ok = parse_dms_angle(Text_standard_parallel[2]->text(), sp2, kLatitude);
    const bool lon_ok = parse_dms_angle(Text_longitude_origin->text(), lon, kLongitude);
    const bool lat_ok = parse_dms_angle(Text_latitude_origin->text(), lat, kLatitude);
    if (conic) {
        if (!sp1_ok || sp1 < -89 || sp1 > 89) {
            tell(QStringLiteral("Standard parallel 1 is invalid"));
            return;
        }
        if (!sp2_ok || sp2 < -89 || sp2 > 89) {
            tell(QStringLiteral("Standard parallel 2 is invalid"));
            return;
        }
        // In degrees, so 30 and 30.05 are refused as too close, while 30 and 30.5 pass. Two
        // parallels left at zero are refused here too.
        if (std::fabs(sp1 - sp2) < 0.1) {
            tell(QStringLiteral("The standard parallels must be distinct"));
            return;
        }
        // Parallels symmetric about the equator make the cone a cylinder:
        // the conic formulas divide by zero.
        if (std::fabs(sp1 + sp2) < 1e-9) {
            tell(QStringLiteral(
                "The standard parallels must not lie symmetrically about the equator"));
            return;
        }
        if (!lon_ok || lon < -360 || lon > 360) {
            tell(QStringLiteral("Longitude origin is invalid"));
            return;
        }
        if (!lat_ok || lat < -89 || lat > 89) {
            tell(QStringLiteral("Latitude origin is invalid"));
            return;
        }
    }
    // From here on the tests apply to each projection, Local Grid included.
    if (!is_number(Text_false_east->text())) {
        tell(QStringLiteral("The false easting must be numeric"));
        return;
    }
    if (!is_number(Text_false_north->text())) {
        tell(QStringLiteral("The false north must be numeric"));
        return;
    }
    if (!is_number(Text_scale_factor->text())) {
        tell(QStringLiteral("The scale factor must be numeric"));
        return;
    }
    // leading_number is enough here because is_number has just accepted the same text. A factor of
    // 0 or below is refused.
    if (!(leading_number(Text_scale_factor->text()) > 0)) {
        tell(QStringLiteral("The scale factor must be positive"));
        return;
    }
    double zw = 0;
    const bool zw_ok = parse_dms_angle(Text_zone_width->text(), zw, kPlainAngle);
    // Codes 1 to 5 need a width above 0 and up to 89 degrees. EPSG: 3857 is left out of the range
    // because its own default is "0 0 0.00".
    if (!zw_ok || (p >= kAustralianMapGrid && p <= kEquidistantConic && (zw <= 0 || zw > 89))) {
        // The message gives the text and the value read from it: "95 0 0" is followed by 95.0, and
        // a text that cannot be read by 0.0.
        tell(QStringLiteral("The zone width is invalid: ") + Text_zone_width->text() +
             QLatin1Char(' ') + QString::number(zw, 'f', 1));
        return;
    }
    // Every angle is read back, whatever the projection: one that cannot be
    // read is refused rather than taken as some other value.
    if (!lon_ok) {
        tell(QStringLiteral("Longitude origin is invalid"));
        return;
    }
    if (!lat_ok) {
        tell(QStringLiteral("Latitude origin is invalid"));
        return;
    }
    if (!sp1_ok) {
        tell(QStringLiteral("Standard parallel 1 is invalid"));
        return;
    }
    if (!sp2_ok) {
        tell(QStringLiteral("Standard parallel 2 is invalid"));
        return;
    }
    int zone = 0;
    // Grid projections have passed a stricter test above. For the others, a text that is no number
    // counts as 0 and passes, but "3e9" is refused because it does not fit a 32-bit integer.
    if (!round_half_even_to_int(leading_number(Text_zone_number->text()), zone)) {
        tell(QStringLiteral("The zone number is invalid"));
        return;
    }
    ierr = 0;
}

// ---- handlers -------------------------------------------------------------------------

void Projection::Combo_projection_Click() {
    const int p = Combo_projection->currentIndex();
    Frame_projection_display->setVisible(p <= 0);
    // Showing the cover does not change the stacking order, so the projection row is raised again
    // to stay reachable.
    if (p <= 0) Frame_projection_type->raise();
    if (p <= 0 || showing_definition) return;

    const QString zero_angle = QStringLiteral("000 0 0.00");
    if (p == kAustralianMapGrid || p == kUniversalTransverseMercator) {
        // This projection starts in the northern hemisphere, so its false northing becomes 0. The
        // Australian Map Grid keeps the hemisphere chosen before, which gives 10000000 when that
        // is the southern one.
        if (p == kUniversalTransverseMercator) {
            Combo_hemisphere->setCurrentIndex(0);
            Combo_hemisphere_Click();
        }
        Text_zone_number->setText(QStringLiteral("0"));
        Text_longitude_origin->setText(QStringLiteral("-177 0 0.00"));
        Text_latitude_origin->setText(zero_angle);
        Text_standard_parallel[1]->setText(zero_angle);
        Text_standard_parallel[2]->setText(zero_angle);
        Text_false_east->setText(QStringLiteral("500000"));
        Text_false_north->setText(Combo_hemisphere->currentIndex() == 1 ? QStringLiteral("10000000")
                                                                        : QStringLiteral("0"));
        Text_scale_factor->setText(QStringLiteral("0.9996"));
        Text_zone_width->setText(QStringLiteral("6 0 0.00"));
    } else if (p >= kLambertConformal && p <= kEquidistantConic) {
        // The zone number, the origins and the parallels keep their texts. Coming from a grid
        // choice, whose parallels are both zero, the user has to enter distinct ones before the
        // check passes.
        Text_false_east->setText(QStringLiteral("0"));
        Text_false_north->setText(QStringLiteral("0"));
        Text_scale_factor->setText(QStringLiteral("0.9996"));
        Text_zone_width->setText(QStringLiteral("6 0 0.00"));
    } else if (p == kEpsg3857) {
        Text_zone_number->setText(QStringLiteral("0"));
        Text_longitude_origin->setText(QStringLiteral("0 0 0.00"));
        Text_latitude_origin->setText(zero_angle);
        Text_standard_parallel[1]->setText(zero_angle);
        Text_standard_parallel[2]->setText(zero_angle);
        Text_false_east->setText(QStringLiteral("0"));
        Text_false_north->setText(QStringLiteral("0"));
        Text_scale_factor->setText(QStringLiteral("1.000"));
        Text_zone_width->setText(QStringLiteral("0 0 0.00"));
    }
    Frame_projection_display->hide();
    // The new defaults are locked, so changing them takes another press of Edit Parameters.
    lock_parameters();
}

// Sets the false northing that goes with the hemisphere, 10000000 for the southern and 0 for the
// northern, and only for the two grid projections. It replaces a typed value, and it works while
// the panel is locked.
void Projection::Combo_hemisphere_Click() {
    if (showing_definition) return;
    const int p = Combo_projection->currentIndex();
    if (p != kAustralianMapGrid && p != kUniversalTransverseMercator) return;
    Text_false_north->setText(Combo_hemisphere->currentIndex() == 1 ? QStringLiteral("10000000")
                                                                    : QStringLiteral("0"));
}

// Opens the panel. Reset stays disabled until a box changes, and this button stays hidden until
// lock_parameters shows it again.
void Projection::Command_edit_parameters_Click() {
    Frame_enable_editing->setEnabled(true);
    Command_edit_parameters->setVisible(false);
}

// Goes back to the held record, which is the last one written or read back, and locks the panel
// again. The lists return to their held choices as well.
void Projection::Command_reset_Click() { show_coord_system(); }

void Projection::Spin1_SpinDown() { step_zone_number(-1); }

void Projection::Spin1_SpinUp() { step_zone_number(1); }

// Steps the zone number by one and leaves a text that is not a number alone. Stepping down needs a
// value above 0 and stepping up one below 999, so 1 goes to 0 and stops there. A typed 1500 can
// still be stepped down, and a typed -3 up.
void Projection::step_zone_number(int step) {
    double v = 0;
    if (!parse_full_number(Text_zone_number->text(), v)) return;
    const float zone = static_cast<float>(v);
    if (step < 0 ? !(zone > 0.0f) : !(zone < 999.0f)) return;
    Text_zone_number->setText(
        shortest_number_text(leading_number(Text_zone_number->text()) + step));
}

void Projection::parameter_box_Change() {
    // isEnabledTo looks only at the widgets between the panel and this control, so a host that has
    // disabled the whole form does not affect the answer. While the panel is locked, changed texts
    // leave Reset alone.
    if (Frame_enable_editing->isEnabledTo(this)) Command_reset->setEnabled(true);
}

}  // namespace qnd
