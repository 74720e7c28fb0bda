// Position of the sun and transposition of irradiance to a tilted plane.
#pragma once

namespace tervalo::host {

struct Site {
    double latitude = 45.0;         // degrees north
    double longitude = 5.0;         // degrees east
    double timeZone = 1.0;          // hours ahead of UTC of the local standard time
    double collectorTilt = 45.0;    // degrees from horizontal
    double collectorAzimuth = 0.0;  // degrees from south, positive towards west
};

}  // namespace tervalo::host
