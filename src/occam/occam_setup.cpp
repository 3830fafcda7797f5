/*
 * Turns the typed settings of a 2D inversion and the rho+ rows of each station into a folder from
 * which Occam2D can be started. The settings are checked into one parameter set first, then a
 * station's rows become data with errors, and last the writer collects the stations, builds the
 * mesh from their positions and writes the files as one group. No state is kept between calls, so
 * the parameter set carries the choices from step to step. Refusals travel back as message texts,
 * where an empty text means success. Data name their frequency by its position in the master list
 * until the writer gives the used ones their own numbers from 1.
 */
#include "occam/occam_setup.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <limits>

#include "base/number_format.h"
#include "base/numeric_helpers.h"
#include "base/output_file.h"
#include "base/run_file.h"
#include "base/text_helpers.h"
#include "occam/formats/data_file.h"
#include "occam/formats/iteration_file.h"
#include "occam/formats/mesh_file.h"
#include "occam/formats/model_file.h"
#include "reduction/state.h"

namespace occam {

namespace f = formats;

namespace {

// A value the rho+ fit did not give (it leaves -1E32 in the row).
constexpr float kNotFitted = -1e30f;
// Factor from a natural to a base-10 logarithm, so a small relative error becomes an error of
// log10 resistivity: 0.05 gives about 0.0217.
constexpr double kLog10E = 0.43429448190325182765;

// The spacings a 14-character field of the mesh file holds: below the
// smallest the file would say 0, above the largest the field is cut.
constexpr double kMinSpacing = 1e-6;
constexpr double kMaxSpacing = 1e13;

const QString kFailure = QStringLiteral("An error occurred while creating the Occam inversion: ");

// The value of a typed number, or nothing.
bool typed_number(const QString& text, const QLocale& locale, double& value) {
    // The text is read by the rules of the locale, so the decimal mark the user types follows that
    // locale. `value` is assigned whatever the outcome, so it counts only when true comes back.
    bool ok = false;
    value = base::locale_number(text, &ok, locale);
    return ok;
}

// Why `name` cannot be a file or folder of the run folder; empty when it can.
bool is_plain_name(const QString& name) {
    // An empty name is refused here, so a caller for which empty is a legal choice, as with the
    // output directory, must test for that first.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u == u'/' || u == u'\\' || u == u':') return false;
        // The ranges cover the control characters below the blank and the block from 0x7f to 0x9f.
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f) || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString not_plain(const QString& what) {
    return what + QStringLiteral(
                      " must be a plain name inside the run folder: no folder separator, drive, "
                      "control character, \".\" or \"..\"");
}

QString run_file_name() { return base::run_file_name(QString::fromLatin1(kOccamRunFileStem)); }

// The run file's lines: it starts Occam2D in the run folder (where Occam2D
// finds "startup"), passing on its own arguments. The program is the one
// OCCAM2D names, else the first of "Occam2D" (the name the published
// program builds under) and "occam2d" found on the PATH; when there is
// none the file says so and fails.
QStringList occam_run_file_lines() {
#ifdef Q_OS_WIN
    // `%~dp0` is the folder of the batch file itself, and `/d` lets `cd` change the drive too, so
    // the run works from wherever it is started.
    return {
        QStringLiteral("@echo off"),
        QStringLiteral("cd /d \"%~dp0\""),
        QStringLiteral("if defined OCCAM2D (\"%OCCAM2D%\" %*) else (Occam2D %*)"),
    };
#else
    // The order of the lines matters: `from` is taken before `cd`, because a relative OCCAM2D is
    // meant from the caller's folder. Started in /work with OCCAM2D=bin/occam, the program becomes
    // /work/bin/occam. A bare name without a slash is looked up on the PATH instead. Clearing
    // CDPATH keeps `cd` from searching other folders. The final `exec` replaces the shell, so the
    // exit status seen by the caller is that of the program.
    return {
        QStringLiteral("# Runs Occam2D on the startup file of this folder: the program OCCAM2D"),
        QStringLiteral("# names when it is set, else Occam2D or occam2d from the PATH."),
        QStringLiteral("runnable() { [ -f \"$1\" ] && [ -x \"$1\" ]; }"),
        QStringLiteral("from=$(pwd)"),
        QStringLiteral("CDPATH= cd -- \"$(dirname -- \"$0\")\" || exit 1"),
        QStringLiteral("program="),
        QStringLiteral("if [ -n \"$OCCAM2D\" ]; then"),
        QStringLiteral("    case $OCCAM2D in"),
        QStringLiteral("        /*) program=$OCCAM2D ;;"),
        QStringLiteral("        */*) program=$from/$OCCAM2D ;;"),
        QStringLiteral("        *) program=$(command -v \"$OCCAM2D\") ;;"),
        QStringLiteral("    esac"),
        QStringLiteral("    if ! runnable \"$program\"; then"),
        QStringLiteral("        echo \"OCCAM2D names \\\"$OCCAM2D\\\", which is not a program that "
                       "can be run.\" >&2"),
        QStringLiteral("        exit 127"),
        QStringLiteral("    fi"),
        QStringLiteral("else"),
        QStringLiteral("    for name in Occam2D occam2d; do"),
        QStringLiteral("        found=$(command -v \"$name\") && runnable \"$found\" && {"),
        QStringLiteral("            program=$found"),
        QStringLiteral("            break"),
        QStringLiteral("        }"),
        QStringLiteral("    done"),
        QStringLiteral("    if [ -z \"$program\" ]; then"),
        QStringLiteral(
            "        echo \"Occam2D was not found: neither Occam2D nor occam2d is on the "
            "PATH. Put the program on the PATH, or set OCCAM2D to its path.\" >&2"),
        QStringLiteral("        exit 127"),
        QStringLiteral("    fi"),
        QStringLiteral("fi"),
        QStringLiteral("exec \"$program\" \"$@\""),
    };
#endif
}

QString station_text(double station) { return QString::fromStdString(f::format_fixed(station, 1)); }

std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

// A file's name as the file system holds it: what a file of the run writes
// to name another, so that Occam2D opens exactly the file written.

// The names: every file of the run stays inside the run folder, and no two
// files of the run share a name. Empty when they do.
QString run_names_fault(const OccamRunParameters& p) {
    // An empty output directory is allowed and puts the files straight into the chosen folder.
    if (!p.output_directory.isEmpty() && !is_plain_name(p.output_directory))
        return not_plain(QStringLiteral("The output directory"));
    if (!is_plain_name(p.model_file)) return not_plain(QStringLiteral("The model file name"));
    if (!is_plain_name(p.data_file)) return not_plain(QStringLiteral("The data file name"));
    // Names the run uses on its own account. The scratch file is among them because it lies in the
    // run folder while the other files are made, and removing it would otherwise take a user's
    // file along.
    const QStringList taken = {QString::fromLatin1(kOccamMeshFileName),
                               QString::fromLatin1(kOccamStartupFileName),
                               QString::fromLatin1(kOccamScratchFileName), run_file_name()};
    for (const QString& name : taken) {
        // Case is ignored because some file systems hold names that differ only in case as one
        // file, so one file of the run would replace another.
        if (p.model_file.compare(name, Qt::CaseInsensitive) == 0)
            return QStringLiteral(
                       "The model file cannot be named \"%1\": the run has a file of "
                       "that name")
                .arg(name);
        if (p.data_file.compare(name, Qt::CaseInsensitive) == 0)
            return QStringLiteral(
                       "The data file cannot be named \"%1\": the run has a file of "
                       "that name")
                .arg(name);
    }
    if (p.model_file.compare(p.data_file, Qt::CaseInsensitive) == 0)
        return QStringLiteral("The model file and the data file must have different names");
    return QString();
}

// One line of text for a file's header line: control characters (a pasted
// line break, a tab) become blanks.
QString one_line(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    // Trimming comes after the replacement, so a line break at either end disappears too and
    // leaves no blank behind.
    return base::trim_blanks(out);
}

// The files of a run in the order they are written: each one's name in the
// run folder and the opening words of the message when it fails.
struct RunFileName {
    QString name;
    QString failure;
    bool runnable = false;
};
// Must equal both the number of entries below and the number of texts in `write_occam_run`, since
// the two arrays are paired by index.
constexpr std::size_t kRunFileCount = 5;
std::array<RunFileName, kRunFileCount> run_file_names(const OccamRunParameters& p) {
    return {{
        {run_file_name(), kFailure, true},
        {QString::fromLatin1(kOccamMeshFileName),
         QStringLiteral("An error occurred while creating the Occam mesh file: ")},
        {p.model_file, QStringLiteral("An error occurred while creating the Occam model file: ")},
        {QString::fromLatin1(kOccamStartupFileName), kFailure},
        {p.data_file, kFailure},
    }};
}

// The scratch file of a run, removed on every way out once it was written.
class ScratchFile {
  public:
    // Nothing is created here. The file comes into being with `write`, and the destructor leaves
    // the path alone until a write has succeeded.
    explicit ScratchFile(QString path) : path_(std::move(path)) {}
    ~ScratchFile() {
        if (written_) QFile::remove(path_);
    }
    // Copying is barred because two objects with the same path would both remove the file, the
    // first of them while the other still needs it.
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const QString& path() const { return path_; }
    bool write(const QByteArray& bytes, QString& error) {
        // The result is kept as the mark for the destructor: after a failed write, whatever lies
        // at the path is not removed.
        written_ = base::write_file_replacing(path_, bytes, error);
        return written_;
    }

  private:
    QString path_;
    bool written_ = false;
};

// Both limits are written as negated comparisons so that NaN, which fails each comparison, counts
// as out of range. The smallest spacing itself passes, the largest does not.
bool too_small(double v) { return !(v >= kMinSpacing); }
bool too_large(double v) { return !(v < kMaxSpacing); }

}  // namespace

// ---- the entries ------------------------------------------------------------

QString check_occam_run_settings(const OccamRunSettings& s, OccamRunParameters& out,
                                 const QLocale& locale) {
    // Checks the fields one after another and returns the message of the first that fails, so
    // `out` is only complete when the returned text is empty. Starting from a fresh set matters
    // for the fields a blank input leaves at their defaults.
    out = OccamRunParameters{};
    out.folder = base::trim_blanks(s.folder);
    out.output_directory = base::trim_blanks(s.output_directory);
    out.description = one_line(s.description);
    out.model_file = base::trim_blanks(s.model_file);
    out.data_file = base::trim_blanks(s.data_file);
    if (out.model_file.isEmpty()) return QStringLiteral("You must specify the model file name");
    if (out.data_file.isEmpty()) return QStringLiteral("You must specify the data file name");

    // Holds the typed number until its range is known, because converting first could overflow the
    // integer. For the iterations 2.5 is refused and not rounded, and NaN fails the comparison
    // with its own floor.
    double v = 0;
    // Occam2D reads MAX ITER as a whole number.
    if (!typed_number(s.iterations, locale, v) || v < 1 || v != std::floor(v) ||
        v > std::numeric_limits<std::int32_t>::max())
        return QStringLiteral("The number of iterations is invalid");
    out.max_iterations = static_cast<std::int32_t>(v);
    // Writes straight into the target field, then tests it; zero, negative numbers and NaN are
    // refused.
    const auto positive = [&](const QString& text, double& value) {
        return typed_number(text, locale, value) && value > 0;
    };
    if (!positive(s.target_rms, out.target_rms)) return QStringLiteral("The target RMS is invalid");
    if (!positive(s.res_error_floor, out.res_error_floor))
        return QStringLiteral("The target res error floor is invalid");
    if (!positive(s.phase_error_floor, out.phase_error_floor))
        return QStringLiteral("The target Phase error floor is invalid");
    // The layer scheme needs two split layers and the padding layer.
    if (!typed_number(s.layer_count, locale, v) || v < 1 || base::round_half_even(v) < 3 ||
        base::round_half_even(v) > kMaxOccamLayers)
        return QStringLiteral("The number of layers is invalid");
    // Unlike the iterations, a fraction is rounded here, halves to the even number: 2.5 becomes 2
    // and has been refused above, while 3.5 becomes 4.
    out.layer_count = static_cast<std::int32_t>(base::round_half_even(v));
    // A fraction is allowed. The lower limit of 1 bounds the growth in `build_occam_mesh` at a
    // factor of ten in depth from layer to layer.
    if (!typed_number(s.layers_per_decade, locale, out.layers_per_decade) ||
        out.layers_per_decade < 1)
        return QStringLiteral("The number of layers per decade is invalid");
    if (!positive(s.top_layer, out.top_layer))
        return QStringLiteral("The top layer thickness is invalid");
    if (!positive(s.block_width, out.block_width))
        return QStringLiteral("The block width is invalid");
    if (!positive(s.doubling_threshold, out.doubling_threshold))
        return QStringLiteral("The doubling threshold is invalid");
    // Tested again as a float because it is stored as one: 1e-50 is positive as a double but turns
    // to 0, and 1e39 is beyond the range of a float. The startup file needs its logarithm, which
    // neither would give.
    if (!positive(s.initial_resistivity, v) || !std::isfinite(static_cast<float>(v)) ||
        static_cast<float>(v) <= 0)
        return QStringLiteral("The initial model res is invalid");
    out.initial_resistivity = static_cast<float>(v);

    // A blank limit means that none was set, so the field keeps its default. Text that is not
    // blank must be a number.
    if (!base::trim_blanks(s.first_station).isEmpty()) {
        if (!typed_number(s.first_station, locale, out.lower_station))
            return QStringLiteral("The start station is not valid");
    }
    if (!base::trim_blanks(s.last_station).isEmpty()) {
        if (!typed_number(s.last_station, locale, out.upper_station))
            return QStringLiteral("The end station is not valid");
    }
    // Equal limits pass and select the stations at exactly that position.
    if (out.lower_station > out.upper_station)
        return QStringLiteral("The start station is greater than the end station");
    out.use_rhoplus_error = s.use_rhoplus_error;
    out.use_standard_error = s.use_standard_error;
    out.apply_static = s.apply_static;

    const QString names = run_names_fault(out);
    if (!names.isEmpty()) return names;
    // Only the chosen folder has to exist by now; the output directory inside it is made later by
    // `prepare_occam_run_folder`.
    if (out.folder.isEmpty() || !QFileInfo(out.folder).isDir())
        return QStringLiteral("The output folder does not exist: ") + out.folder;
    return QString();
}

// ---- a station's data ---------------------------------------------------------

double occam_resistivity_error(float rho, float rho_model, const OccamRunParameters& p) {
    // The floor is given in percent. With rho 100, a floor of 5 and a fitted rho of 110, the floor
    // is 0.05 and the misfit 0.1. The standard error gives 0.15 times log10(100), so 0.3; without
    // it the fitted branch gives log10(exp(0.15)), about 0.065. With neither option the result is
    // 0.05 times 0.4343, about 0.022.
    const double floor = p.res_error_floor / 100.0;
    const bool fitted = p.use_rhoplus_error && rho_model > kNotFitted;
    const double misfit =
        fitted ? std::fabs((static_cast<double>(rho_model) - rho) / static_cast<double>(rho)) : 0.0;
    double error;
    if (p.use_standard_error) {
        // A row without a fit has misfit 0, so this branch then scales the floor alone.
        error = (floor + misfit) * std::fabs(static_cast<double>(base::log10_magnitude(rho)));
    } else if (fitted) {
        error = base::log10_magnitude(std::exp(floor + misfit));
    } else {
        // The relative error as a log10 error: log10(1 + x) is about x log10(e).
        error = kLog10E * floor;
    }
    // The lower bound keeps a datum from getting zero error, which happens for rho 1 with the
    // standard error because its logarithm is 0. The negated test also catches the NaN that a rho
    // of 0 can produce.
    if (!(error >= 0.001) || error > 1e20) error = 0.001;
    return error;
}

double occam_phase_error(float phase, float phase_model, const OccamRunParameters& p) {
    // The error is in the unit of the phase, not logarithmic, and the standard error option plays
    // no part in it.
    const double floor = p.phase_error_floor / 100.0;
    const double phi = phase;
    double error;
    if (p.use_rhoplus_error && phase_model > kNotFitted) {
        // The added 0.1 keeps the division defined for a phase of 0. Multiplied out, the error is
        // the floor times the scale plus the plain difference: phase 45, fitted 47 and a floor of
        // 5 percent give 0.05 times 45.1 plus 2, about 4.26.
        const double scale = std::fabs(phi) + 0.1;
        error = (floor + std::fabs((phase_model - phi) / scale)) * scale;
    } else {
        error = floor * std::fabs(phi);
    }
    // A phase of 0 without a fit would give an error of 0 and is raised to 0.1 here; NaN ends at
    // the same value.
    if (!(error >= 0.1) || error > 1e20) error = 0.1;
    return error;
}

OccamStationData occam_station_data(double station, std::span<const RhoplusDataRow> rows,
                                    std::span<const std::int32_t> master_positions,
                                    const reduction::MasterFrequencyList& master,
                                    const QString& data_type, const OccamRunParameters& p) {
    OccamStationData out;
    out.station = station;
    // A station outside the limits, which themselves count as inside, comes back without data.
    // `write_occam_run` then leaves it out of the sites.
    if (station < p.lower_station || station > p.upper_station) return out;
    const bool ey_hx = data_type == QLatin1String("EyHx");
    // The count is held to what both lists really contain, so that the index test below also
    // protects the reads of the flags and the frequencies.
    const int master_count =
        std::clamp(master.count, 0,
                   static_cast<int>(std::min(master.frequencies.size(), master.use_flags.size())));
    // Row r belongs to entry r of the positions; whatever one list has beyond the other is
    // ignored.
    const std::size_t n = std::min(rows.size(), master_positions.size());
    for (std::size_t r = 0; r < n; ++r) {
        // The row's index in the master list. A negative index, one past the end or a frequency
        // whose flag is not 1 drops the whole row.
        const std::int32_t m = master_positions[r];
        if (m < 0 || m >= master_count || master.use_flags[static_cast<std::size_t>(m)] != 1)
            continue;
        const RhoplusDataRow& row = rows[r];
        // Taken from the master list and not from the row, so stations that share a position also
        // share the exact value. The writer relies on this when it keeps one value per position.
        const float frequency = master.frequencies[static_cast<std::size_t>(m)];
        // Resistivity and phase are judged separately, so a row can give two data, one or none.
        // Resistivity goes out as its logarithm with type 1 or 5, phase unchanged with type 2 or
        // 6; the lower code of each pair belongs to EyHx.
        if (row.resistivity_used > 0) {
            out.data.push_back(
                {m, frequency, ey_hx ? 1 : 5, base::log10_magnitude(row.resistivity),
                 occam_resistivity_error(row.resistivity, row.model_resistivity, p)});
        }
        if (row.phase_used > 0) {
            out.data.push_back({m, frequency, ey_hx ? 2 : 6, row.phase,
                                occam_phase_error(row.phase, row.model_phase, p)});
        }
    }
    return out;
}

// ---- the mesh -------------------------------------------------------------------

QString check_occam_station_positions(std::span<const double> stations) {
    if (stations.size() < 3)
        return QStringLiteral(
            "There are not enough stations for the current line to perform a 2D inversion");
    for (std::size_t i = 0; i < stations.size(); ++i) {
        // Compared as floats because the mesh nodes are floats. The positions 1000000.01 and
        // 1000000.02 differ as doubles but become the same float, and the columns between them
        // would have no width.
        const float x = static_cast<float>(stations[i]);
        if (!std::isfinite(x))
            return QStringLiteral("The station %1 has no usable position along the line")
                .arg(station_text(stations[i]));
        if (i == 0) continue;
        const float before = static_cast<float>(stations[i - 1]);
        if (x == before)
            return QStringLiteral(
                       "The stations %1 and %2 lie at the same position along the line; a 2D "
                       "inversion needs every station at its own position")
                .arg(station_text(stations[i - 1]), station_text(stations[i]));
        if (x < before)
            return QStringLiteral(
                       "The stations of the line are not in order: station %1 follows "
                       "station %2")
                .arg(station_text(stations[i]), station_text(stations[i - 1]));
    }
    return QString();
}

bool build_occam_mesh(std::span<const double> stations, const OccamMeshSettings& settings,
                      OccamMeshLayout& out, QString& message) {
    // The stations must come in ascending order. When false is returned, `message` says why and
    // `out` may be partly or even wholly filled, so it must not be used.
    out = OccamMeshLayout{};
    message = check_occam_station_positions(stations);
    if (!message.isEmpty()) return false;
    const double B = settings.block_width;
    const int L = settings.layer_count;
    // The negated comparisons refuse NaN as well. Fewer than three layers would make the two split
    // layers and the padding layer overlap in the arrays below.
    if (!(B > 0) || !(settings.layers_per_decade > 0) || !(settings.top_layer > 0) || L < 3 ||
        L > kMaxOccamLayers) {
        message = QStringLiteral("The mesh settings are invalid");
        return false;
    }

    // Nodes across: one at each station, and equal parts of a spacing wider
    // than the block width.
    std::vector<float> s(stations.size());
    std::transform(stations.begin(), stations.end(), s.begin(),
                   [](double x) { return static_cast<float>(x); });
    // Entry i is the number of parts between stations i - 1 and i; entry 0 has no spacing and is
    // not used.
    std::vector<double> parts(s.size(), 1.0);
    double node_total = 1;
    for (std::size_t i = 1; i < s.size(); ++i) {
        const double d = static_cast<double>(s[i]) - s[i - 1];
        // Rounds to the nearest number of parts. With a block width of 300, a spacing of 1000
        // gives 3 parts, 500 gives 2, and 350 gives 1 and stays whole.
        if (d > B) parts[i] = std::floor(d / B + 0.5);
        node_total += parts[i];
    }
    // Counted as a double and checked before the parts are turned into integers and the nodes
    // stored, so a tiny block width cannot overflow an integer or fill the memory.
    if (!(node_total <= kMaxOccamNodes)) {
        message = QStringLiteral(
                      "The mesh would need %1 nodes across the line, more than the %2 "
                      "it can hold: choose a larger block width")
                      .arg(node_total, 0, 'f', 0)
                      .arg(kMaxOccamNodes);
        return false;
    }
    std::vector<float>& x = out.node_positions;
    x.push_back(s[0]);
    for (std::size_t i = 1; i < s.size(); ++i) {
        const double d = static_cast<double>(s[i]) - s[i - 1];
        const int k = static_cast<int>(parts[i]);
        for (int j = 1; j < k; ++j) x.push_back(static_cast<float>(s[i - 1] + j * d / k));
        // The station's own value is stored, not a computed one, so each station lies exactly on a
        // node.
        x.push_back(s[i]);
    }
    const int N = static_cast<int>(x.size());
    std::vector<double> h(static_cast<std::size_t>(N - 1));
    // Half of each gap between nodes. Blocks are built from these halves, so that a node lies
    // inside its block and not on its edge.
    for (int i = 0; i < N - 1; ++i) h[i] = (static_cast<double>(x[i + 1]) - x[i]) / 2.0;

    // Padding at both ends, growing threefold outwards.
    std::array<double, 7> a{}, b{};
    a[0] = 3 * h.front();
    b[0] = 3 * h.back();
    for (int i = 1; i < 7; ++i) {
        // The cap of 1e6 stops the growth. With a half gap of 50 the padding columns are 150, 450,
        // 1350 and so on up to 109350.
        a[i] = std::min(3 * a[i - 1], 1e6);
        b[i] = std::min(3 * b[i - 1], 1e6);
    }

    auto& widths = out.column_widths;
    // Adds one block and keeps three lists in step: its columns, its total width and its number of
    // columns. The column counts must add up to the number of columns of the mesh.
    auto block = [&](std::initializer_list<double> columns) {
        double sum = 0;
        for (double w : columns) {
            widths.push_back(w);
            sum += w;
        }
        out.block_widths.push_back(sum);
        out.block_columns.push_back(static_cast<std::int32_t>(columns.size()));
    };
    // Left to right the widest padding column comes first, so the array is given in reverse.
    block({a[6], a[5], a[4], a[3], a[2], a[1], a[0]});
    block({h.front(), h.front()});
    block({h.front(), h.front()});
    // Nodes at 0, 100 and 300 have half gaps 50 and 100. The blocks between the paddings then run
    // from -150 to -50, to 50, to 200, to 400 and to 600. The first and the last of them hold no
    // node and separate the padding from the stations.
    for (int p = 1; p < N - 1; ++p) block({h[p - 1], h[p]});
    block({h.back(), h.back()});
    block({h.back(), h.back()});
    const double bsum = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6];
    // On the right the padding already runs outwards in growing order, so it is appended as it
    // stands.
    widths.insert(widths.end(), b.begin(), b.end());
    out.block_widths.push_back(bsum);
    out.block_columns.push_back(7);
    // The right edge of the left padding: one block of two half gaps plus the half gap left of the
    // first node, -150 in the example above.
    out.binding_offset = static_cast<double>(x.front()) - 3 * h.front();

    // Layers down, growing geometrically from the top layer; the first two
    // split into two rows, the last a padding layer of four rows.
    const double g = std::pow(10.0, 1.0 / settings.layers_per_decade);
    auto& t = out.layer_thicknesses;
    t.assign(static_cast<std::size_t>(L), 0.0);
    t[0] = settings.top_layer;
    double depth = t[0];
    // Each layer brings the depth to g times its former value but is never thinner than the top
    // layer. With a top layer of 100 and 5 layers per decade, g is about 1.585: the second layer
    // would be 58.5 and becomes 100, the third is about 117 and the fourth about 185.
    for (int p = 1; p < L - 1; ++p) {
        t[p] = depth * g - depth;
        if (t[p] < t[0]) t[p] = t[0];
        depth += t[p];
    }
    // The padding layer has no thickness of its own in the model; its extent lies in the four rows
    // added below.
    t[L - 1] = 0.0;
    auto& rows = out.row_heights;
    out.layer_rows.assign(static_cast<std::size_t>(L), 1);
    out.layer_rows[0] = 2;
    out.layer_rows[1] = 2;
    out.layer_rows[L - 1] = 4;
    // The rows must match the layer_rows counts. Five layers have 2, 2, 1, 1 and 4 rows, ten in
    // all: four halves, two whole layers and the padding.
    rows = {t[0] / 2, t[0] / 2, t[1] / 2, t[1] / 2};
    for (int p = 2; p < L - 1; ++p) rows.push_back(t[p]);
    // Starts at three times the last real layer and triples with each row, so a layer of 185 is
    // followed by rows of about 556, 1668, 5006 and 15017.
    double c = 3 * t[L - 2];
    for (int i = 0; i < 4; ++i, c *= 3) rows.push_back(c);

    // The first spacing check a column or row fails refuses the mesh.
    struct SpacingCheck {
        // A reference, so the checks see the finished lists without a copy and must not outlive
        // them.
        const std::vector<double>& sizes;
        bool (*fails)(double);
        const char* message;
    };
    const SpacingCheck checks[] = {
        {widths, too_small,
         "Stations of the line lie too close together for the mesh file "
         "(columns narrower than 0.000001)"},
        {widths, too_large,
         "The stations lie too far apart for the mesh file: choose a "
         "smaller block width or a shorter stretch of the line"},
        {rows, too_small,
         "The top layer is too thin for the mesh file (rows thinner than "
         "0.000001)"},
        {rows, too_large,
         "The layers grow too thick for the mesh file: choose fewer layers "
         "or more layers per decade"},
    };
    for (const SpacingCheck& c : checks) {
        if (std::any_of(c.sizes.begin(), c.sizes.end(), c.fails)) {
            message = QString::fromLatin1(c.message);
            return false;
        }
    }
    return true;
}

// ---- the run folder -------------------------------------------------------------

QString occam_setup_run_folder(const OccamRunParameters& p) {
    // Only builds the path; the folder need not exist yet.
    if (p.output_directory.isEmpty()) return p.folder;
    return QDir(p.folder).filePath(p.output_directory);
}

QString prepare_occam_run_folder(const OccamRunParameters& p) {
    if (p.folder.isEmpty() || !QFileInfo(p.folder).isDir())
        return kFailure + QStringLiteral("the folder ") + p.folder +
               QStringLiteral(" does not exist");
    const QString folder = occam_setup_run_folder(p);
    if (!p.output_directory.isEmpty()) {
        // Tested before the directory is made, because a name with separators or ".." would create
        // it somewhere else.
        if (!is_plain_name(p.output_directory))
            return kFailure + not_plain(QStringLiteral("the output directory"));
        const QFileInfo info(folder);
        if (info.exists() && !info.isDir())
            return kFailure + folder + QStringLiteral(" is a file, not a folder");
        if (!info.exists() && !QDir(p.folder).mkdir(p.output_directory))
            return kFailure + QStringLiteral("the folder ") + folder +
                   QStringLiteral(" cannot be created");
        // A link named like the run folder must not lead the files elsewhere.
        if (!base::folder_lies_within(folder, p.folder))
            return kFailure + QStringLiteral("the folder ") + folder +
                   QStringLiteral(" leads outside ") + p.folder;
    }
    // Every name of the run is checked before anything is written: a link
    // would lead a file elsewhere, a folder would stop the run halfway.
    for (const RunFileName& file : run_file_names(p)) {
        const QString path = QDir(folder).filePath(file.name);
        base::WriteResult refused;
        // The link test has to come before the folder test, because `isDir` follows a link and
        // would report a link to a folder as a folder.
        if (base::is_symbolic_link(base::native_path(path))) {
            refused.error = ELOOP;
            refused.link = true;
        } else if (QFileInfo(path).isDir()) {
            refused.error = EISDIR;
        } else {
            // A missing file and an ordinary one both pass, so a second run into the same folder
            // replaces the files of the first.
            continue;
        }
        return file.failure + base::write_reason(refused) + QStringLiteral(": ") + path;
    }
    // Files can be made in the folder.
    if (::access(base::native_path(folder).c_str(), W_OK | X_OK) != 0) {
        base::WriteResult refused;
        // Read directly after the failed `access`, since another call placed in between could
        // change errno.
        refused.error = errno;
        return kFailure + base::write_reason(refused) + QStringLiteral(": ") + folder;
    }
    return QString();
}

OccamRunReport write_occam_run(const OccamRunParameters& p,
                               const std::vector<OccamStationData>& stations, const QDate& date) {
    using Outcome = OccamRunReport::Outcome;
    OccamRunReport report;
    report.run_folder = occam_setup_run_folder(p);
    // Returns a copy of the report as it stands, so a run that stops early still carries the
    // counts reached up to then.
    const auto stop = [&report](Outcome outcome, const QString& message) {
        report.outcome = outcome;
        report.message = message;
        return report;
    };
    // Comes before the folder is prepared, so a refused file name does not leave a new, empty
    // output directory behind.
    const QString names = run_names_fault(p);
    if (!names.isEmpty()) return stop(Outcome::Failed, kFailure + names);
    const QString prepared = prepare_occam_run_folder(p);
    if (!prepared.isEmpty()) return stop(Outcome::Failed, prepared);
    const QDir folder(report.run_folder);

    // The sites: the stations that gave data, in line order; the
    // frequencies: those that received data, numbered in ascending order.
    std::vector<const OccamStationData*> sites;
    // Both lists are indexed by master position and grow on demand. An entry is first just a mark,
    // 0 or 1, and becomes the frequency's number further down.
    std::vector<std::int32_t> frequency_index;
    std::vector<float> frequency_value;
    for (const OccamStationData& station : stations) {
        const bool has_data =
            std::any_of(station.data.begin(), station.data.end(),
                        [](const OccamDatum& d) { return d.master_position >= 0; });
        if (!has_data) continue;
        // Keeps a pointer into the caller's list, which must stay unchanged until the run is
        // written. The place in this list plus 1 is the site number in the records.
        sites.push_back(&station);
        for (const OccamDatum& d : station.data) {
            if (d.master_position < 0) continue;
            const auto m = static_cast<std::size_t>(d.master_position);
            if (m >= frequency_index.size()) {
                frequency_index.resize(m + 1, 0);
                frequency_value.resize(m + 1, 0.0f);
            }
            frequency_index[m] = 1;
            frequency_value[m] = d.frequency;
        }
    }

    // The scratch file holds the records, frequencies as values, while the
    // run is checked and its files are made.
    ScratchFile scratch(folder.filePath(QString::fromLatin1(kOccamScratchFileName)));
    std::string scratch_text;
    for (std::size_t i = 0; i < sites.size(); ++i) {
        for (const OccamDatum& d : sites[i]->data) {
            if (d.master_position < 0) continue;
            scratch_text += f::format_scratch_record(static_cast<int>(i + 1), d.frequency, d.type,
                                                     d.datum, d.error);
            scratch_text += f::crlf;
            ++report.data_count;
        }
    }
    QString error;
    // Written before the counts are judged, so it exists even for a run that is refused. The
    // object's destructor removes it on each return below, a successful one included.
    if (!scratch.write(QByteArray::fromStdString(scratch_text), error))
        return stop(Outcome::Failed, kFailure + error + QStringLiteral(": ") + scratch.path());

    report.station_count = static_cast<std::int32_t>(sites.size());
    // `build_occam_mesh` would refuse fewer than three stations as well, but testing here gives
    // the caller the more exact outcome.
    if (report.station_count < 3)
        return stop(Outcome::TooFewStations,
                    QStringLiteral("There are not enough stations for the current line to "
                                   "perform a 2D inversion"));
    if (report.data_count <= 1)
        return stop(Outcome::TooFewData,
                    QStringLiteral("There is not enough data to perform a 2D inversion"));
    // Turns the marks into running numbers from 1 in the order of the master list: 0, 1, 0, 1, 1
    // becomes 0, 1, 0, 2, 3.
    for (std::int32_t& index : frequency_index)
        if (index > 0) index = ++report.frequency_count;
    if (report.frequency_count < 1)
        return stop(Outcome::TooFewFrequencies,
                    QStringLiteral("There are not enough valid frequencies for the current line "
                                   "to perform a 2D inversion"));

    // The mesh and the model's blocks, checked before any file is written.
    std::vector<double> positions;
    positions.reserve(sites.size());
    for (const OccamStationData* site : sites) positions.push_back(site->station);
    OccamMeshLayout mesh;
    QString refusal;
    // The mesh is built from the sites that gave data, so a station without data gets no node of
    // its own. What it refuses is reported as Refused, apart from failures of the file system.
    if (!build_occam_mesh(positions,
                          {p.block_width, p.layer_count, p.layers_per_decade, p.top_layer}, mesh,
                          refusal))
        return stop(Outcome::Refused, refusal);
    report.node_count = mesh.node_count();
    report.column_count = mesh.column_count();
    report.row_count = mesh.row_count();
    report.block_count = mesh.block_count();

    // Every file's text first, then the files, each whole or not at all.
    const std::string description = utf8(one_line(p.description));
    std::string mesh_text = f::format_mesh_file(true, mesh.column_widths, mesh.row_heights, {});
    // Set while the model text is made and needed by the startup file, so the model text has to be
    // formatted first.
    long parameter_count = 0;
    std::string model_text =
        f::format_model_file(description, kOccamMeshFileName, mesh.block_widths, mesh.block_columns,
                             mesh.layer_thicknesses, mesh.layer_rows, mesh.binding_offset,
                             p.doubling_threshold, parameter_count);
    report.parameter_count = static_cast<std::int32_t>(parameter_count);

    f::StartupSettings startup;
    startup.description = description;
    // A name without its folder, because the run file changes into the run folder before Occam2D
    // starts.
    startup.model_file = base::native_path(p.model_file).string();
    startup.data_file = base::native_path(p.data_file).string();
    startup.date_text = f::format_startup_date(date.year(), date.month(), date.day());
    startup.max_iterations = p.max_iterations;
    startup.required_tolerance = p.target_rms;
    startup.parameter_count = parameter_count;
    // The starting model is given as a logarithm, so a resistivity of 100 is written as 2.
    startup.start_value = base::log10_magnitude(p.initial_resistivity);

    f::DataFile data;
    data.title = description;
    for (const OccamStationData* site : sites) {
        data.site_names.push_back(f::station_site_name(site->station));
        data.offsets.push_back(site->station);
    }
    // Goes through the positions in the same order as the numbering above, so number k belongs to
    // the k-th frequency in this list.
    for (std::size_t m = 0; m < frequency_index.size(); ++m)
        if (frequency_index[m] > 0) data.frequencies.push_back(frequency_value[m]);
    for (std::size_t i = 0; i < sites.size(); ++i) {
        for (const OccamDatum& d : sites[i]->data) {
            if (d.master_position < 0) continue;
            // Unlike the scratch records, which carry the frequency's value, these carry its
            // number.
            data.records.push_back({static_cast<int>(i + 1),
                                    frequency_index[static_cast<std::size_t>(d.master_position)],
                                    d.type, d.datum, d.error});
        }
    }

    // The run's files as one group: all are written and flushed beside
    // their names, and take them only when every one is complete.
    const auto run_files = run_file_names(p);
    // The order must be that of `run_file_names`: run file, mesh, model, startup, data. Swapping
    // two entries would write a text under another file's name.
    const std::array<QByteArray, kRunFileCount> texts = {
        base::run_file_text(occam_run_file_lines()),
        QByteArray::fromStdString(mesh_text),
        QByteArray::fromStdString(model_text),
        QByteArray::fromStdString(f::format_startup_file(startup)),
        QByteArray::fromStdString(f::format_data_file(data)),
    };
    std::vector<base::OutputBytes> group;
    for (std::size_t k = 0; k < kRunFileCount; ++k)
        group.push_back(
            {folder.filePath(run_files[k].name), texts[k], {.runnable = run_files[k].runnable}});
    std::size_t failed = 0;
    // On failure `failed` is the index of the file concerned, which selects both the opening words
    // and the path of the message.
    if (!base::write_files_replacing(group, failed, error))
        return stop(Outcome::Failed,
                    run_files[failed].failure + error + QStringLiteral(": ") + group[failed].path);

    return stop(Outcome::Written, QStringLiteral("Output complete. Number of data written: ") +
                                      QString::number(report.data_count));
}

}  // namespace occam
