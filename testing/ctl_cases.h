#pragma once
// What fennowctl prints for a drive and a store, the same on both systems: what the program tests
// of Linux and of Windows run it on.

#include <string>

#include "testing/store_cases.h"

namespace fennow::test::cases {

// One drive of model 1 with its counter at 5200, and a store with 3.72 Wh, 2.29 g and 3 h 20 min
// of code 1.
inline const std::string kStatusDrives =
    "[E]\nType=cdrom\nVendor=KIVO\nProduct=QOR-T407H7\nCounter=5200\n";
inline const std::string kStatusStore = Section(1, 372, 229, 0, 3, 20);
// status --json on them.
inline const std::string kStatusJson =
    "{\n"
    "  \"drives\": [\n"
    "    {\"device\": \"E:\", \"vendor\": \"KIVO    \", \"product\": \"QOR-T407H7      \", "
    "\"modelCode\": 1, \"label\": \"DVD\", \"counter\": 5200, \"status\": 0}\n"
    "  ],\n"
    "  \"totals\": [\n"
    "    {\"modelCode\": 1, \"powerSavingWh\": 3.72, \"reduceCo2g\": 2.29, \"days\": 0, "
    "\"hours\": 3, \"minutes\": 20, \"stage\": 2}\n"
    "  ]\n"
    "}\n";

}  // namespace fennow::test::cases
