// The packing report, the run's result: how many floppies an Ordering needs, its score, and floppy
// by floppy the files it carries with their clusters, each floppy's load and share of its
// capacity, and last the floppy count beside the lower bound. It decodes the Ordering with the
// packing evaluation and adds no packing logic of its own.
#pragma once

#include <cstdint>

#include "arrays/counted_array.h"
#include "inventory/inventory.h"

// The percentage shown for a per-mille fill p: (p + 5) / 10 rounded to the nearest integer, an
// exact half to the even one.
int32_t FillPercentage(uint16_t perMille);

// Writes the report of `ord` to Run.Log, measured against Run.Problem and the capacities
// Run.Settings.InitClusters (floppy 1) and ClustersPerDisk (every later floppy). Every line is
// followed by a check of the Log's held error. Changes and releases none of its arguments.
void ReportOrdering(const NameTable* names, const CountedArray* sizes, const Ordering* ord,
                    const char* title);
