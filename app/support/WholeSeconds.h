// Seconds as the strip shows them. Thread-safe: a pure function.
#pragma once

// The fraction dropped, toward zero; what no int holds becomes 0.
int WholeSeconds(double seconds);
