// WebKit's memory-pressure thresholds, lower than its own. Header only, with
// WebKit alone: the floor benchmark, which has no wx, sets them the same way.
#pragma once

#include <webkit2/webkit2.h>

// A third and half of a 100 MB limit instead of the engine's thresholds,
// for the processes the engine starts from now on.
inline void LowerWebKitMemoryPressure()
{
    WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(pressure, 100);
    webkit_memory_pressure_settings_set_conservative_threshold(pressure, 0.33);
    webkit_memory_pressure_settings_set_strict_threshold(pressure, 0.5);
    webkit_website_data_manager_set_memory_pressure_settings(pressure);
    webkit_memory_pressure_settings_free(pressure);
}
