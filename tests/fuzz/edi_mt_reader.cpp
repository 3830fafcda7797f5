// Fuzz harness: the EDI MT reader and the readings it makes of each section.
#include <cstdint>

#include "import/edi_mt.h"
#include "program_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::start_program();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    importer::EdiMtFile edi;
    importer::ImportProblem problem;
    if (!importer::read_edi_mt(bytes, edi, problem)) return 0;
    survey_db::ReadingValues r;
    for (const auto& section : edi.sections)
        for (int c = 0; c < 4; ++c) importer::fill_edi_component(section, c, r);
    return 0;
}
