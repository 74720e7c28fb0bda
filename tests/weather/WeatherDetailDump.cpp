// Writes the 60 s series of a weather file as CSV, for checks against
// independent implementations (scripts/check-weather.py):
//   weatherDetailDump FILE TILT AZIMUTH SKY(isotropic|hdkr|perez)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "weather/MinuteWeather.h"

using namespace tervalo::weather;

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s FILE TILT AZIMUTH SKY\n", argv[0]);
        return 2;
    }
    WeatherData data;
    ReadStatus status = readWeatherFile(argv[1], data);
    SiteSeries site;
    if (status.ok) {
        status = computeSiteSeries(data, SiteOptions{}, site);
    }
    if (!status.ok) {
        std::fprintf(stderr, "%s\n", status.message.c_str());
        return 1;
    }
    PlaneOptions options;
    options.tilt = std::atof(argv[2]);
    options.azimuth = std::atof(argv[3]);
    if (!parseSkyModel(argv[4], options.sky)) {
        std::fprintf(stderr, "unknown sky '%s': isotropic, hdkr or perez\n", argv[4]);
        return 2;
    }
    PlaneSeries plane;
    computePlaneSeries(site, options, plane);
    std::printf("# latitude=%.17g longitude=%.17g timeZone=%.17g elevation=%.17g pressure=%.17g temperature=%.17g\n",
                site.site.latitude, site.site.longitude, site.site.timeZone, site.site.elevation,
                site.meanPressure, site.meanAirTemperature);
    std::printf("step,year,month,day,sunZenith,sunAzimuth,incidenceAngle,globalHorizontal,diffuseHorizontal,"
                "irradianceTotal,irradianceDiffuse\n");
    for (std::size_t s = 0; s < site.steps; ++s) {
        std::printf("%zu,%d,%d,%d,%.10f,%.10f,%.10f,%.10g,%.10g,%.10g,%.10g\n", s, site.date(s).year,
                    site.date(s).month, site.date(s).day, site.sunZenith(s), site.sunAzimuth(s),
                    plane.incidenceAngle[s], site.globalHorizontal[s], site.diffuseHorizontal[s],
                    plane.irradianceTotal[s], plane.irradianceDiffuse[s]);
    }
    return 0;
}
