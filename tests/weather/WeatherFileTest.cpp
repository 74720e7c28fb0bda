#include "weather/WeatherFile.h"

#include <gtest/gtest.h>

#include "EpwFixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tervalo::weather {
namespace {


// The first record line of the fixture is line 9.
constexpr int firstRecordLine = 9;

std::string replaceLine(const std::string& text, int lineNumber, const std::string& line) {
    std::size_t start = 0;
    for (int i = 1; i < lineNumber; ++i) {
        start = text.find('\n', start) + 1;
    }
    const std::size_t end = text.find('\n', start);
    return text.substr(0, start) + line + text.substr(end);
}

std::string lineOf(const std::string& text, int lineNumber) {
    std::size_t start = 0;
    for (int i = 1; i < lineNumber; ++i) {
        start = text.find('\n', start) + 1;
    }
    return text.substr(start, text.find('\n', start) - start);
}

std::string withField(const std::string& line, int field, const std::string& value) {
    std::size_t start = 0;
    for (int i = 0; i < field; ++i) {
        start = line.find(',', start) + 1;
    }
    const std::size_t end = line.find(',', start);
    return line.substr(0, start) + value + (end == std::string::npos ? "" : line.substr(end));
}

// --- The real files ----------------------------------------------------------

TEST(WeatherFile, ReadsTheChicagoEpw) {
    WeatherData data;
    const ReadStatus status = readWeatherFile(chicagoEpw, data);
    ASSERT_TRUE(status.ok) << status.message;
    EXPECT_EQ(data.format, WeatherFormat::epw);
    EXPECT_EQ(data.site.name, "Chicago Ohare Intl Ap");
    EXPECT_EQ(data.site.stationId, "725300");
    EXPECT_EQ(data.site.latitude, 41.98);
    EXPECT_EQ(data.site.longitude, -87.92);
    EXPECT_EQ(data.site.timeZone, -6.0);
    EXPECT_EQ(data.site.elevation, 201.0);
    EXPECT_EQ(data.recordsPerHour, 1);
    ASSERT_EQ(data.groundTemperatures.size(), 3u);
    EXPECT_EQ(data.groundTemperatures[1].depth, 2.0);
    EXPECT_EQ(data.groundTemperatures[1].monthly[0], 2.39);
    EXPECT_EQ(data.groundTemperatures[1].monthly[11], 6.56);
    ASSERT_EQ(data.records.size(), 8760u);
    const WeatherRecord& first = data.records.front();
    EXPECT_EQ(first.year, 1986);
    EXPECT_EQ(first.month, 1);
    EXPECT_EQ(first.day, 1);
    EXPECT_EQ(first.endHour, 1.0);
    EXPECT_EQ(first.dryBulb, -12.2);
    EXPECT_EQ(first.pressure, 99500.0);
    EXPECT_LT(first.albedo, 0.0);  // 999: not given
    EXPECT_EQ(data.records.back().month, 12);
    EXPECT_EQ(data.records.back().day, 31);
    EXPECT_EQ(data.records.back().endHour, 24.0);
    EXPECT_EQ(data.filled.dryBulb + data.filled.globalHorizontal + data.filled.diffuseHorizontal, 0);
}

TEST(WeatherFile, ReadsTheGreensboroTmy3) {
    WeatherData data;
    const ReadStatus status = readWeatherFile(greensboroTmy3, data);
    ASSERT_TRUE(status.ok) << status.message;
    EXPECT_EQ(data.format, WeatherFormat::tmy3);
    EXPECT_EQ(data.site.name, "GREENSBORO PIEDMONT TRIAD INT");
    EXPECT_EQ(data.site.region, "NC");
    EXPECT_EQ(data.site.timeZone, -5.0);
    EXPECT_EQ(data.site.latitude, 36.1);
    EXPECT_EQ(data.site.longitude, -79.95);
    EXPECT_EQ(data.site.elevation, 273.0);
    ASSERT_EQ(data.records.size(), 8760u);
    EXPECT_EQ(data.records.front().year, 1988);
    EXPECT_EQ(data.records.front().dryBulb, 10.0);
    EXPECT_EQ(data.records.front().pressure, 99300.0);  // 993 mbar
    EXPECT_EQ(data.records.back().year, 1980);          // a typical year mixes years
    EXPECT_EQ(data.records.back().endHour, 24.0);
    EXPECT_LT(data.records.front().albedo, 0.0);        // 0.00: not given
}

// --- Fixtures: what the readers accept ------------------------------------------

TEST(WeatherFile, LeapDayMinutesSubHourlyAndLatinOneNames) {
    {  // A leap day is kept, minute fields of 60 and 0 alike.
        std::string text = epwHeader("Fixture", 1, "2/28", "3/ 1") +
                           epwDays({{2004, 2, 28}, {2004, 2, 29}, {2004, 3, 1}});
        text = replaceLine(text, firstRecordLine + 30, withField(lineOf(text, firstRecordLine + 30), 4, "0"));
        WeatherData data;
        const ReadStatus status = parseWeatherText(text, "leap.epw", data);
        ASSERT_TRUE(status.ok) << status.message;
        ASSERT_EQ(data.records.size(), 72u);
        EXPECT_EQ(data.records[24].month, 2);
        EXPECT_EQ(data.records[24].day, 29);
        EXPECT_EQ(data.records[30].endHour, 7.0);
    }
    {  // A typical year skips the leap day whatever year its February comes from.
        const std::string text = epwHeader("Fixture", 1, "2/28", "3/ 1") +
                                 epwDays({{1996, 2, 28}, {1991, 3, 1}});
        WeatherData data;
        EXPECT_TRUE(parseWeatherText(text, "typical.epw", data).ok);
    }
    {  // Four records an hour: intervals of a quarter hour.
        const std::string text = epwHeader("Fixture", 4, "1/ 1", "1/ 1") + epwDays({{2010, 1, 1}}, 4);
        WeatherData data;
        const ReadStatus status = parseWeatherText(text, "quarter.epw", data);
        ASSERT_TRUE(status.ok) << status.message;
        ASSERT_EQ(data.records.size(), 96u);
        EXPECT_EQ(data.records[0].endHour, 0.25);
        EXPECT_EQ(data.records[5].endHour, 1.5);
        EXPECT_EQ(data.records[95].endHour, 24.0);
    }
    {  // Data periods of actual years may write the year in their dates.
        const std::string text = epwHeader("Fixture", 1, "1/ 1/2010", "1/ 1/2010") + epwDays({{2010, 1, 1}});
        WeatherData data;
        const ReadStatus status = parseWeatherText(text, "dated.epw", data);
        EXPECT_TRUE(status.ok) << status.message;
    }
    {  // A Latin-1 city name comes out as UTF-8.
        const std::string text = epwHeader("Z\xFCrich", 1, "1/ 1", "1/ 1") + epwDays({{2010, 1, 1}});
        WeatherData data;
        ASSERT_TRUE(parseWeatherText(text, "zurich.epw", data).ok);
        EXPECT_EQ(data.site.name, "Z\xC3\xBCrich");
    }
    {  // A UTF-8 name stays as it is; the bytes of a UTF-16 surrogate are no UTF-8, so Latin-1.
        for (const auto& [name, expected] : {std::pair<std::string, std::string>{"Z\xC3\xBCrich", "Z\xC3\xBCrich"},
                                             {"A\xED\xA0\x80", "A\xC3\xAD\xC2\xA0\xC2\x80"}}) {
            const std::string text = epwHeader(name, 1, "1/ 1", "1/ 1") + epwDays({{2010, 1, 1}});
            WeatherData data;
            ASSERT_TRUE(parseWeatherText(text, "name.epw", data).ok);
            EXPECT_EQ(data.site.name, expected);
        }
    }
}

TEST(WeatherFile, MissingValuesAreInterpolatedAndCounted) {
    std::string text = epwHeader("Fixture", 1, "1/ 1", "1/ 1") + epwDays({{2010, 1, 1}});
    // Hours 10 and 11 without a dry bulb; hour 12 without a global or diffuse.
    for (int hour : {10, 11}) {
        const int line = firstRecordLine + hour - 1;
        text = replaceLine(text, line, withField(lineOf(text, line), 6, "99.9"));
    }
    const int noon = firstRecordLine + 11;
    text = replaceLine(text, noon, withField(withField(lineOf(text, noon), 13, "9999"), 15, "9999"));
    WeatherData data;
    const ReadStatus status = parseWeatherText(text, "missing.epw", data);
    ASSERT_TRUE(status.ok) << status.message;
    EXPECT_EQ(data.filled.dryBulb, 2);
    EXPECT_EQ(data.filled.globalHorizontal, 1);
    EXPECT_EQ(data.filled.diffuseHorizontal, 1);
    // Dry bulb 5 + h / 2 at hours 9 and 12: the straight line between them.
    EXPECT_DOUBLE_EQ(data.records[9].dryBulb, 10.0);
    EXPECT_DOUBLE_EQ(data.records[10].dryBulb, 10.5);
    EXPECT_DOUBLE_EQ(data.records[11].globalHorizontal, 500.0);
    EXPECT_DOUBLE_EQ(data.records[11].diffuseHorizontal, 250.0);
}

// --- Fixtures: what the readers refuse ------------------------------------------

TEST(WeatherFile, Tmy3MissingValuesAreInterpolated) {
    // The Greensboro year with the global irradiance of one noon written -9900.
    std::ifstream in(greensboroTmy3, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t noon = text.find("12:00,", text.find("\n06/21/"));
    const std::size_t start = text.rfind('\n', noon) + 1;
    const std::size_t end = text.find('\n', noon);
    WeatherData original;
    ASSERT_TRUE(parseWeatherText(text, "original.csv", original).ok);
    text.replace(start, end - start, withField(text.substr(start, end - start), 4, "-9900"));
    WeatherData data;
    const ReadStatus status = parseWeatherText(text, "missing.csv", data);
    ASSERT_TRUE(status.ok) << status.message;
    EXPECT_EQ(data.filled.globalHorizontal, 1);
    std::size_t i = 0;
    while (!(data.records[i].month == 6 && data.records[i].day == 21 && data.records[i].endHour == 12.0)) {
        ++i;
    }
    EXPECT_DOUBLE_EQ(data.records[i].globalHorizontal,
                     (original.records[i - 1].globalHorizontal + original.records[i + 1].globalHorizontal) / 2.0);
}

TEST(WeatherFile, MalformedFilesNameFileLineAndField) {
    const std::string good = epwHeader("Fixture", 1, "1/ 1", "1/ 2") + epwDays({{2010, 1, 1}, {2010, 1, 2}});
    const int line12 = firstRecordLine + 11;
    const std::string record12 = lineOf(good, line12);
    struct Case {
        const char* name;
        std::string text;
        std::string expected;  // the whole message or its start
    };
    const std::string lastLine = lineOf(good, firstRecordLine + 47);
    const Case cases[] = {
        {"truncated in a record", good.substr(0, good.size() - lastLine.size() / 2 - 1),
         "bad.epw:56: expected 35 fields, found "},
        {"truncated between records", good.substr(0, good.find(lastLine)),
         "bad.epw:55: the file ends with the record of 1/2 ending at hour 23, before the end of the "
         "data period 1/2 hour 24 (a truncated file)"},
        {"wrong field count", replaceLine(good, line12, record12 + ",1"),
         "bad.epw:20: expected 35 fields, found 36"},
        {"negative irradiance", replaceLine(good, line12, withField(record12, 13, "-5")),
         "bad.epw:20: global horizontal irradiance: -5 W/m2 is outside the physical range 0 to 2000 W/m2"},
        {"diffuse above global", replaceLine(good, line12, withField(record12, 15, "502")),
         "bad.epw:20: diffuse horizontal irradiance: 502 W/m2 is above the global horizontal "
         "irradiance 500 W/m2"},
        {"dry bulb not a number", replaceLine(good, line12, withField(record12, 6, "warm")),
         "bad.epw:20: dry bulb temperature: 'warm' is not a number"},
        {"repeated hour", replaceLine(good, line12, withField(record12, 3, "11")),
         "bad.epw:20: record of 1/1 ending at hour 11 does not follow the record of 1/1 ending at "
         "hour 11"},
        {"hour out of range", replaceLine(good, line12, withField(record12, 3, "25")),
         "bad.epw:20: hour: '25' is not a whole number from 1 to 24"},
        {"latitude out of range", replaceLine(good, 1, "LOCATION,X,ST,CTY,TMY3,1,95.0,-73.5,-5.0,36.0"),
         "bad.epw:1: LOCATION latitude: '95.0' is not a number from -90 to 90"},
        {"no data periods", replaceLine(good, 8, "COMMENTS 3,none"),
         "bad.epw:9: not an EPW file: no DATA PERIODS line before the records"},
        {"neither EPW nor TMY3", "time,irradianceTotal\n0,0\n",
         "bad.epw:1: not an EPW file (first line LOCATION,...) nor a TMY3 CSV file"},
    };
    for (const Case& c : cases) {
        WeatherData data;
        const ReadStatus status = parseWeatherText(c.text, "bad.epw", data);
        EXPECT_FALSE(status.ok) << c.name;
        EXPECT_EQ(status.message.substr(0, c.expected.size()), c.expected) << c.name << "\n" << status.message;
    }
}

TEST(WeatherFile, ALineOverOneMebibyteIsRefusedAsSoonAsItIsRead) {
    WeatherData data;
    const ReadStatus endless = readWeatherFile("/dev/zero", data);
    EXPECT_FALSE(endless.ok);
    EXPECT_EQ(endless.message, "/dev/zero: line 1 is longer than 1 MiB");

    const std::string path = (std::filesystem::temp_directory_path() /
                              ("tervalo-long-line-" + std::to_string(::getpid()) + ".epw")).string();
    std::ofstream(path, std::ios::binary) << "LOCATION,X\n" << std::string((1 << 20) + 1, 'x') << "\n";
    const ReadStatus longLine = readWeatherFile(path, data);
    std::filesystem::remove(path);
    EXPECT_FALSE(longLine.ok);
    EXPECT_EQ(longLine.message, path + ": line 2 is longer than 1 MiB");
}

TEST(WeatherFile, MalformedTmy3NamesLineAndField) {
    const std::string header =
        "723170,\"GREENSBORO, NC\",NC,-5.0,36.100,-79.950,273\n"
        "Date (MM/DD/YYYY),Time (HH:MM),ETR (W/m^2),ETRN (W/m^2),GHI (W/m^2),GHI source,GHI uncert (%),DNI (W/m^2),DNI source,DNI uncert (%),DHI (W/m^2),DHI source,DHI uncert (%),GH illum (lx),GH illum source,Global illum uncert (%),DN illum (lx),DN illum source,DN illum uncert (%),DH illum (lx),DH illum source,DH illum uncert (%),Zenith lum (cd/m^2),Zenith lum source,Zenith lum uncert (%),TotCld (tenths),TotCld source,TotCld uncert (code),OpqCld (tenths),OpqCld source,OpqCld uncert (code),Dry-bulb (C),Dry-bulb source,Dry-bulb uncert (code),Dew-point (C),Dew-point source,Dew-point uncert (code),RHum (%),RHum source,RHum uncert (code),Pressure (mbar),Pressure source,Pressure uncert (code),Wdir (degrees),Wdir source,Wdir uncert (code),Wspd (m/s),Wspd source,Wspd uncert (code),Hvis (m),Hvis source,Hvis uncert (code),CeilHgt (m),CeilHgt source,CeilHgt uncert (code),Pwat (cm),Pwat source,Pwat uncert (code),AOD (unitless),AOD source,AOD uncert (code),Alb (unitless),Alb source,Alb uncert (code),Lprecip depth (mm),Lprecip quantity (hr),Lprecip source,Lprecip uncert (code),PresWth (METAR code),PresWth source,PresWth uncert (code)\n";
    auto record = [](const std::string& date, const std::string& time, const std::string& ghi) {
        return date + "," + time + ",0,0," + ghi +
               ",1,0,0,1,0,0,1,0,0,1,0,0,1,0,0,1,0,0,1,0,10,A,7,10,A,7,10.0,A,7,6.1,A,7,77,A,7,"
               "993,A,7,200,A,7,6.2,A,7,16100,B,7,1370,A,7,1.5,E,8,0.000,?,0,0.20,?,0,0,1,D,9,00,C,8\n";
    };
    {  // The quoted name keeps its comma; a short year is a truncated file.
        const std::string text = header + record("01/01/1988", "01:00", "0") + record("01/01/1988", "02:00", "0");
        WeatherData data;
        const ReadStatus status = parseWeatherText(text, "short.csv", data);
        EXPECT_EQ(status.message,
                  "short.csv:4: the file ends with the record of 1/1 2:00, before 12/31 24:00 (a truncated file)");
        EXPECT_EQ(data.site.name, "GREENSBORO, NC");
    }
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"hour 25", header + record("01/01/1988", "25:00", "0"),
         "bad.csv:3: time: '25:00' is not an hour 01:00 to 24:00"},
        {"date", header + record("13/01/1988", "01:00", "0"),
         "bad.csv:3: date: '13/01/1988' is not a date MM/DD/YYYY"},
        {"negative global", header + record("01/01/1988", "01:00", "-3"),
         "bad.csv:3: global horizontal irradiance: -3 W/m2 is outside"},
        {"does not start the year", header + record("01/02/1988", "01:00", "0"),
         "bad.csv:3: a TMY3 year starts on 01/01 at 01:00"},
        {"time zone out of range",
         std::string(header).replace(header.find(",-5.0,"), 6, ",-15.0,") + record("01/01/1988", "01:00", "0"),
         "bad.csv:1: time zone: '-15.0' is not a number from -12 to 14"},
    };
    for (const Case& c : cases) {
        WeatherData data;
        const ReadStatus status = parseWeatherText(c.text, "bad.csv", data);
        EXPECT_FALSE(status.ok) << c.name;
        EXPECT_EQ(status.message.substr(0, c.expected.size()), c.expected) << c.name << "\n" << status.message;
    }
}

}  // namespace
}  // namespace tervalo::weather
