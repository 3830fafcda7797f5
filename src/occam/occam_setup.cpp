#include "occam/occam_setup.h"

#include "reduction/state.h"

namespace occam {

QString check_occam_run_settings(const OccamRunSettings&, OccamRunParameters&, const QLocale&) {
    return QString();
}

double occam_resistivity_error(float, float, const OccamRunParameters&) { return 0.001; }
double occam_phase_error(float, float, const OccamRunParameters&) { return 0.1; }

OccamStationData occam_station_data(double station, std::span<const RhoplusDataRow>,
                                    std::span<const std::int32_t>,
                                    const reduction::MasterFrequencyList&, const QString&,
                                    const OccamRunParameters&) {
    OccamStationData out;
    out.station = station;
    return out;
}

QString check_occam_station_positions(std::span<const double>) { return QString(); }

bool build_occam_mesh(std::span<const double>, const OccamMeshSettings&, OccamMeshLayout&,
                      QString&) {
    return false;
}

QString occam_setup_run_folder(const OccamRunParameters& p) { return p.folder; }

QString prepare_occam_run_folder(const OccamRunParameters&) { return QString(); }

OccamRunReport write_occam_run(const OccamRunParameters&, const std::vector<OccamStationData>&,
                               const QDate&) {
    return OccamRunReport{};
}

}  // namespace occam
