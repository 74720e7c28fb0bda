// Writes the pages of the made-up year and sweep, to look at in a browser:
//   tervaloReportSample run.html sweep.html
#include <fstream>
#include <iostream>

#include "SyntheticReport.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: tervaloReportSample RUN.html SWEEP.html\n";
        return 2;
    }
    std::ofstream run(argv[1], std::ios::binary);
    tervalo::report::writeHtmlReport(tervalo::report::testing::syntheticYear(), run);
    std::ofstream sweep(argv[2], std::ios::binary);
    tervalo::report::writeSweepReport(tervalo::report::testing::syntheticSweep(), sweep);
    if (!run || !sweep) {
        std::cerr << "tervaloReportSample: cannot write the pages\n";
        return 1;
    }
    return 0;
}
