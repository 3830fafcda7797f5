// EDI MT files for the import benchmarks.
#pragma once

#include <QByteArray>
#include <cmath>

namespace bench {

// An EDI file as field processing software writes it: head, five channel
// definitions, one MT section with impedances, variances, rotation angles
// and tipper, six values a line.
inline QByteArray realistic_edi(int nfreq, int site) {
    QByteArray t;
    t += ">HEAD\n  DATAID=\"S" + QByteArray::number(site) +
         "\"\n  ACQBY=\"CREW\"\n"
         "  ACQDATE=03/14/05\n  FILEDATE=03/15/05\n  LAT=-30:55:49.0\n  LONG=127:13:45.2\n"
         "  ELEV=175\n  EMPTY=1.0E32\n\n>INFO\n  MAXINFO=3\n  processed by robust remote "
         "reference\n\n"
         ">=DEFINEMEAS\n  MAXCHAN=5\n  REFLAT=-30:55:49.0\n  REFLONG=127:13:45.2\n  UNITS=M\n"
         ">HMEAS ID=1001.001 CHTYPE=HX X=0.0 Y=0.0 Z=0.0 AZM=0.0\n"
         ">HMEAS ID=1002.001 CHTYPE=HY X=0.0 Y=0.0 Z=0.0 AZM=90.0\n"
         ">HMEAS ID=1003.001 CHTYPE=HZ X=0.0 Y=0.0 Z=0.0 AZM=0.0\n"
         ">EMEAS ID=1004.001 CHTYPE=EX X=-50.0 Y=0.0 Z=0.0 X2=50.0 Y2=0.0\n"
         ">EMEAS ID=1005.001 CHTYPE=EY X=0.0 Y=-50.0 Z=0.0 X2=0.0 Y2=50.0\n\n"
         ">=MTSECT\n  SECTID=\"S" +
         QByteArray::number(site) + "\"\n  NFREQ=" + QByteArray::number(nfreq) +
         "\n  HX=1001.001\n  HY=1002.001\n  HZ=1003.001\n  EX=1004.001\n  EY=1005.001\n\n";
    // Appends one data block: the name, the value count after //, then value(i) for each index in
    // 15 columns. A line ends after six values and after the last one, so 8 values give lines of 6
    // and 2, and 12 give two full lines with no empty third.
    auto block = [&](const char* name, auto value) {
        t += QByteArray(name) + " ROT=ZROT //" + QByteArray::number(nfreq) + "\n";
        for (int i = 0; i < nfreq; ++i) {
            t += QByteArray::number(value(i), 'E', 6).rightJustified(15);
            if (i % 6 == 5 || i == nfreq - 1) t += '\n';
        }
    };
    // Falls from 1000 Hz over six decades in nfreq steps; with nfreq = 60, index 10 gives 100 Hz
    // and the last index stops one step short of 0.001 Hz.
    auto freq = [&](int i) { return 1000.0 * std::pow(10.0, -i * 6.0 / nfreq); };
    block(">FREQ", freq);
    block(">ZROT", [](int) { return 0.0; });
    const char* comps[4] = {"XX", "XY", "YX", "YY"};
    const double sign[4] = {0.1, 1.0, -1.0, -0.1};
    for (int c = 0; c < 4; ++c) {
        const QByteArray cc(comps[c]);
        // The temporary name lives until the call returns, and block copies it. With the 3 to 4
        // ratio of real to imaginary part, XY at 100 Hz is 30 + 40i, and |Z|^2 / f stays 25 at
        // every frequency.
        block((">Z" + cc + "R").constData(),
              [&](int i) { return sign[c] * 3.0 * std::sqrt(freq(i)); });
        block((">Z" + cc + "I").constData(),
              [&](int i) { return sign[c] * 4.0 * std::sqrt(freq(i)); });
        // At 100 Hz the variance is 1, a standard deviation of 2% of the XY magnitude of 50.
        block((">Z" + cc + ".VAR").constData(), [&](int i) { return 0.01 * freq(i); });
    }
    for (const char* tip :
         {">TXR.EXP", ">TXI.EXP", ">TXVAR.EXP", ">TYR.EXP", ">TYI.EXP", ">TYVAR.EXP"})
        block(tip, [](int) { return 0.05; });
    t += ">END\n";
    return t;
}

}  // namespace bench
