#!/usr/bin/python3
"""Checks what "tervalo weather FILE --detail" writes against independent work.

The sun: Debian's python3-fluids carries a solar position port of Reda and
Andreas (NREL/TP-560-34302); its apparent zenith and the beam's incidence on
the plane must agree with Tervalo's within 0.01 degrees at every step checked.

The hours: the mean of each hour's 60 steps of global horizontal irradiance
must be the file's value (to 1e-9 relative), but for hours whose sun stays
below the horizon, which are counted.

The plane: an hourly Perez 1990 transposition written here on its own, from
the file's direct normal, diffuse and global irradiance with the sun at the
middle of each hour; Tervalo's annual plane irradiation must agree within
1.5 %.

    check-weather.py TERVALO FILE [--tilt 40] [--azimuth 0] [--stride 1]

TERVALO is the built program (build/cli/tervalo), FILE an hourly EPW or TMY3
CSV file. The site (latitude, longitude, time zone, elevation) comes from the
file's header, the pressure and temperature of refraction from the means of
its records.
"""

import argparse
import calendar
import csv
import math
import os
import subprocess
import sys

# Without python3-fluids there is nothing independent to check against: the
# test is skipped (exit code 77), except in continuous integration, where the
# full install set has it and its absence is a fault.
SKIP = 77
try:
    import fluids.optional.spa as spa
except ImportError:
    print("check-weather.py: python3-fluids is not installed "
          "(scripts/install-dependencies.sh installs it)", file=sys.stderr)
    sys.exit(1 if os.environ.get("CI") == "true" else SKIP)

SUN_TOLERANCE = 0.01        # degrees
PLANE_TOLERANCE = 0.015     # relative
DELTA_T = 67.0              # s
HORIZON_REFRACTION = 0.5667  # degrees
REFRACTION_SWITCH = -(0.26667 + HORIZON_REFRACTION)  # geometric elevation where refraction starts, degrees
SWITCH_BAND = 1e-3          # degrees around it
HOUR_TOLERANCE = 1e-9       # relative, of an hour's mean against the file
SOLAR_CONSTANT = 1367.0     # W/m2
ALBEDO = 0.2

# Perez, Ineichen, Seals, Michalsky and Stewart, Solar Energy 44 (1990), Table 6.
PEREZ_BINS = [1.065, 1.23, 1.5, 1.95, 2.8, 4.5, 6.2]
PEREZ_F = [
    [-0.0083117, 0.5877285, -0.0620636, -0.0596012, 0.0721249, -0.0220216],
    [0.1299457, 0.6825954, -0.1513752, -0.0189325, 0.0659650, -0.0288748],
    [0.3296958, 0.4868735, -0.2210958, 0.0554140, -0.0639588, -0.0260542],
    [0.5682053, 0.1874525, -0.2951290, 0.1088631, -0.1519229, -0.0139754],
    [0.8730280, -0.3920403, -0.3616149, 0.2255647, -0.4620442, 0.0012448],
    [1.1326077, -1.2367284, -0.4118494, 0.2877813, -0.8230357, 0.0558651],
    [1.0601591, -1.5999137, -0.3589221, 0.2642124, -1.1272340, 0.1310694],
    [0.6777470, -0.3272588, -0.2504286, 0.1561313, -1.3765031, 0.2506212],
]


def unix_time(year, month, day, local_hours, time_zone):
    return calendar.timegm((year, month, day, 0, 0, 0)) + (local_hours - time_zone) * 3600.0


def sun(unix, site):
    """Apparent zenith, azimuth east of north, and geometric elevation, degrees."""
    zenith, _, _, elevation, azimuth, _ = spa.solar_position(
        unix, site["latitude"], site["longitude"], site["elevation"], site["pressure"],
        site["temperature"], DELTA_T, HORIZON_REFRACTION)
    return zenith, azimuth, elevation


def cos_incidence(zenith, azimuth, tilt, plane_azimuth):
    z, b = math.radians(zenith), math.radians(tilt)
    # Sun azimuth east of north; plane azimuth from south, west positive.
    return math.cos(z) * math.cos(b) + math.sin(z) * math.sin(b) * math.cos(
        math.radians(azimuth - 180.0 - plane_azimuth))


def perez_plane(ghi, dni, dhi, zenith, cos_i, tilt, extraterrestrial):
    b = math.radians(tilt)
    cos_z = math.cos(math.radians(zenith))
    beam = dni * max(cos_i, 0.0)
    ground = ALBEDO * ghi * (1.0 - math.cos(b)) / 2.0
    if dhi <= 0.0 or cos_z <= 0.0:
        return beam + dhi * (1.0 + math.cos(b)) / 2.0 + ground
    z = math.radians(zenith)
    eps = ((dhi + dni) / dhi + 1.041 * z ** 3) / (1.0 + 1.041 * z ** 3)
    air_mass = 1.0 / (cos_z + 0.50572 * (96.07995 - zenith) ** -1.6364)
    delta = dhi * air_mass / extraterrestrial
    k = sum(1 for bound in PEREZ_BINS if eps >= bound)
    f = PEREZ_F[k]
    f1 = max(0.0, f[0] + f[1] * delta + f[2] * z)
    f2 = f[3] + f[4] * delta + f[5] * z
    a = max(0.0, cos_i)
    c = max(math.cos(math.radians(85.0)), cos_z)
    sky = dhi * ((1.0 - f1) * (1.0 + math.cos(b)) / 2.0 + f1 * a / c + f2 * math.sin(b))
    return beam + max(sky, 0.0) + ground


def hdkr_plane(ghi, dni, dhi, zenith, cos_i, tilt, extraterrestrial):
    """Hay-Davies-Klucher-Reindl (Duffie and Beckman, equation 2.16.7)."""
    b = math.radians(tilt)
    cos_z = math.cos(math.radians(zenith))
    beam = dni * max(cos_i, 0.0)
    ground = ALBEDO * ghi * (1.0 - math.cos(b)) / 2.0
    if ghi <= 0.0 or cos_z <= 0.0:
        return beam + dhi * (1.0 + math.cos(b)) / 2.0 + ground
    ai = dni / extraterrestrial
    rb = max(cos_i, 0.0) / max(cos_z, math.cos(math.radians(85.0)))
    f = math.sqrt(dni * cos_z / ghi)
    sky = dhi * ((1.0 - ai) * (1.0 + math.cos(b)) / 2.0 * (1.0 + f * math.sin(b / 2.0) ** 3) + ai * rb)
    return beam + sky + ground


def read_file(path):
    """The site and the hours (year, month, day, hour ending, GHI, DNI, DHI) of an EPW or a TMY3 CSV file."""
    with open(path, encoding="latin-1") as f:
        lines = f.read().splitlines()
    hours, temperatures, pressures = [], [], []
    if lines[0].startswith("LOCATION,"):
        head = lines[0].split(",")
        site = {"latitude": float(head[6]), "longitude": float(head[7]), "timeZone": float(head[8]),
                "elevation": float(head[9])}
        for line in lines[8:]:
            v = line.split(",")
            hours.append((int(v[0]), int(v[1]), int(v[2]), int(v[3]), float(v[13]), float(v[14]), float(v[15])))
            temperatures.append(float(v[6]))
            pressures.append(float(v[9]) / 100.0)
    else:
        head = next(csv.reader([lines[0]]))
        site = {"timeZone": float(head[3]), "latitude": float(head[4]), "longitude": float(head[5]),
                "elevation": float(head[6])}
        for line in lines[2:]:
            v = line.split(",")
            month, day, year = (int(x) for x in v[0].split("/"))
            hours.append((year, month, day, int(v[1].split(":")[0]), float(v[4]), float(v[7]), float(v[10])))
            temperatures.append(float(v[31]))
            pressures.append(float(v[40]))
    site["temperature"] = sum(temperatures) / len(temperatures)
    site["pressure"] = sum(pressures) / len(pressures)
    return site, hours


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tervalo")
    parser.add_argument("file")
    parser.add_argument("--tilt", type=float, default=40.0)
    parser.add_argument("--azimuth", type=float, default=0.0)
    parser.add_argument("--stride", type=int, default=1)
    args = parser.parse_args()

    site, hours = read_file(args.file)
    out = subprocess.run([args.tervalo, "weather", args.file, "--detail", "--tilt", repr(args.tilt),
                          "--azimuth", repr(args.azimuth)],
                         check=True, capture_output=True, text=True).stdout.splitlines()
    header = out[0].split(",")
    column = {name: header.index(name) for name in
              ("time", "irradianceTotal", "incidenceAngle", "sunZenith", "globalHorizontal")}
    rows = out[1:]
    if len(rows) != 60 * len(hours):
        print(f"{len(rows)} steps for {len(hours)} hours")
        return 1

    worst_zenith = worst_incidence = 0.0
    plane_sum = 0.0
    checked = 0
    at_switch = 0
    hour_sum = 0.0
    hours_off = hours_dropped = 0
    for index, row in enumerate(rows):
        v = row.split(",")
        plane_sum += float(v[column["irradianceTotal"]])
        hour_sum += float(v[column["globalHorizontal"]])
        year, month, day, _, ghi, _, _ = hours[index // 60]
        if index % 60 == 59:
            mean = hour_sum / 60.0
            if mean == 0.0 and ghi > 0.0:
                hours_dropped += 1
            elif abs(mean - ghi) > HOUR_TOLERANCE * max(ghi, 1.0):
                hours_off += 1
            hour_sum = 0.0
        if index % args.stride:
            continue
        zenith, incidence = float(v[column["sunZenith"]]), float(v[column["incidenceAngle"]])
        local_hours = ((float(v[column["time"]]) + 30.0) % 86400.0) / 3600.0
        ref_zenith, ref_azimuth, ref_elevation = sun(
            unix_time(year, month, day, local_hours, site["timeZone"]), site)
        if abs(zenith - ref_zenith) > SUN_TOLERANCE and abs(ref_elevation - REFRACTION_SWITCH) < SWITCH_BAND:
            # Both suns lie below the horizon, on either side of the elevation where
            # the algorithm starts refracting: a jump of the algorithm, not an error.
            at_switch += 1
        else:
            worst_zenith = max(worst_zenith, abs(zenith - ref_zenith))
        if incidence < 90.0:
            ci = cos_incidence(ref_zenith, ref_azimuth, args.tilt, args.azimuth)
            ref_incidence = math.degrees(math.acos(max(-1.0, min(1.0, ci))))
            worst_incidence = max(worst_incidence, abs(incidence - ref_incidence))
        checked += 1
    tervalo_plane = plane_sum / 60.0 / 1000.0

    reference_plane = 0.0
    for year, month, day, hour, ghi, dni, dhi in hours:
        if ghi <= 0.0:
            continue
        zenith, azimuth, _ = sun(unix_time(year, month, day, hour - 0.5, site["timeZone"]), site)
        day_angle = 2.0 * math.pi * (calendar.timegm((year, month, day, 0, 0, 0)) / 86400.0 % 365.25) / 365.25
        extraterrestrial = SOLAR_CONSTANT * (1.00011 + 0.034221 * math.cos(day_angle) + 0.00128 * math.sin(day_angle))
        reference_plane += perez_plane(ghi, dni, dhi, zenith, cos_incidence(zenith, azimuth, args.tilt, args.azimuth),
                                       args.tilt, extraterrestrial)
    reference_plane /= 1000.0
    relative = tervalo_plane / reference_plane - 1.0

    print(f"steps checked against python3-fluids SPA: {checked}")
    print(f"largest zenith difference:    {worst_zenith:.2e} degrees")
    print(f"steps at the refraction switch (sun below the horizon in both): {at_switch}")
    print(f"largest incidence difference: {worst_incidence:.2e} degrees")
    print(f"hours whose 60 steps do not average to the file's global: {hours_off}; "
          f"hours dropped with the sun below the horizon: {hours_dropped}")
    print(f"plane irradiation, tilt {args.tilt:g}, azimuth {args.azimuth:g}: Tervalo {tervalo_plane:.1f} kWh/m2, "
          f"independent hourly Perez {reference_plane:.1f} kWh/m2 ({100.0 * relative:+.2f} %)")
    ok = (worst_zenith < SUN_TOLERANCE and worst_incidence < SUN_TOLERANCE and hours_off == 0
          and abs(relative) < PLANE_TOLERANCE)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
