// Small EPW files written in the tests, and the real files of tests/data.
#pragma once

#include <string>
#include <vector>

namespace tervalo::weather {

inline const std::string dataDir = TERVALO_TEST_DATA_DIR;
inline const std::string chicagoEpw = dataDir + "/USA_IL_Chicago-OHare.Intl.AP.725300_TMY3.epw";
inline const std::string greensboroTmy3 = dataDir + "/723170TYA.CSV";


struct EpwDay {
    int year, month, day;
};

inline std::string epwHeader(const std::string& city, int recordsPerHour, const std::string& start,
                      const std::string& end) {
    return "LOCATION," + city + ",ST,CTY,TMY3,123456,45.5,-73.5,-5.0,36.0\n"
           "DESIGN CONDITIONS,0\n"
           "TYPICAL/EXTREME PERIODS,0\n"
           "GROUND TEMPERATURES,1,.5,,,,1,2,3,4,5,6,7,8,9,10,11,12\n"
           "HOLIDAYS/DAYLIGHT SAVINGS,No,0,0,0\n"
           "COMMENTS 1,fixture\n"
           "COMMENTS 2,\n"
           "DATA PERIODS,1," + std::to_string(recordsPerHour) + ",Data,Sunday," + start + "," + end + "\n";
}

// One 35-field record; the irradiances rise and fall with the hour.
inline std::string epwRecord(const EpwDay& d, int hour, int minute, double dryBulb, double global,
                      double diffuse) {
    std::string s = std::to_string(d.year) + "," + std::to_string(d.month) + "," +
                    std::to_string(d.day) + "," + std::to_string(hour) + "," +
                    std::to_string(minute) + ",?9?9,";
    auto num = [](double v) {
        std::string t = std::to_string(v);
        return t;
    };
    s += num(dryBulb) + ",0.0,80,101000,0,0,300," + num(global) + ",0," + num(diffuse);
    s += ",0,0,0,0,180,2.0,5,5,20,77777,9,999999999,10,0.1,0,88,0.25,0.0,0.0\n";
    return s;
}

inline std::string epwDays(const std::vector<EpwDay>& days, int recordsPerHour = 1) {
    std::string s;
    for (const EpwDay& d : days) {
        for (int h = 1; h <= 24; ++h) {
            for (int k = 1; k <= recordsPerHour; ++k) {
                const double g = (h >= 8 && h <= 16) ? 100.0 * (h - 7) : 0.0;
                s += epwRecord(d, h, 60 * k / recordsPerHour, 5.0 + h * 0.5, g, g / 2.0);
            }
        }
    }
    return s;
}

}  // namespace tervalo::weather
