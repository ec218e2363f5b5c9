#pragma once

class TestDatabase;

// The coffees of a small roastery, written into a test database, for the
// tests that record batches.
//
// Green coffees: 101 "Kenya AA" (120 lb in stock, 60 lb bags), 102 "Brazil
// Santos" (80 lb, 132 lb bags), 103 "Sumatra Mandheling" (used up).
// Roasted coffees in current use, listed by name: "House Blend" (201), last
// roasted from 10 of 101 and 5 of 102 (an older roast used 103), "Kenya
// Light" (202), never roasted, and "Sumatra Dark" (203), last roasted from
// the used-up 103. Those three roasts took place on machine 4 and wrote four
// `use` rows.
namespace SeededRoastery {
enum RoastedRow { HouseBlend = 1, KenyaLight = 2, SumatraDark = 3 }; // after the combo's empty row
const int MachineId = 4;
const int SeededRoasts = 3;
const int SeededUses = 4;

bool seed(TestDatabase &database);
} // namespace SeededRoastery
