#pragma once

// Adds a double column "value" with one row each for NaN, infinity and minus
// infinity: the readings a processing chain must never take in.
void addNonFiniteValueRows();
