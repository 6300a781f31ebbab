// Extended: the 80-bit extended real (64-bit significand, 15-bit exponent) in
// which every product, quotient and formatting step is computed, rounded as
// the run's control word says (to 64 bits, nearest-even). Two
// implementations give the very same bits and the same exceptions: the x87
// unit itself (x87/), and a software one in plain integers (soft/) for
// processors without it. The build puts the chosen one's directory on the
// include path; nothing else names either.
//
// The operations, the same in both (a value made by the default
// constructor holds nothing until one is assigned, as a double's would):
//   fromInt32, fromDouble (exact; NaNs and infinities widened by their bits),
//   fromBits(signExponent, significand), significand(), signExponent(),
//   signBit(), biasedExponent(), magnitude(), truncated() (toward zero, on the
//   bits), toInt32() (toward zero), toDouble() (the store's rounding; an
//   overflow raises here), + - * /, < > <= >= (unordered raises invalid),
//   == != (only a signalling NaN raises), productToDouble(factor, value),
//   fromInt32(factor) * fromDouble(value) stored as a double in one (what it
//   raises, it raises where it stands); the formatter's two steps, which
//   always give their answer, each type taking them as it best can:
//   tenths(value, limit, ring, ringSize), the chain value, value / 10, ...,
//   each divided from the one before, while above limit, the i-th kept in
//   ring[i % ringSize], and their count; digitSteps(run), the digit steps
//   over such a chain, which calls run(steps) once and gives back what it
//   gives, steps chosen by the type for the whole run: steps.first(), the
//   tens before the first quotient (0), steps.digit(quotient, &tens),
//   trunc(quotient - tens) as an integer and tens := trunc(quotient) * 10,
//   and steps.value(tens), the tens as an extended value. The run reads
//   the chain of a limit from 1/2 to 1 back from its latest quotient, at
//   most 18 of them, each once, tens carried from one step to the next: a
//   type may take its steps for exactly those operands. And one shortcut
//   that may decline, since a step
//   that raises must raise in the frame of the routine that stands for it:
//   productsQuietly(runs, steps), runs of productToDouble's steps side by
//   side (platform/product_run.h), as many steps of each as every one goes
//   raising nothing a masked inexact does not; the steps it leaves, the
//   caller takes with productToDouble.
// An exception that the control word leaves unmasked reaches the process's
// exception filter with the processor's code, at the step that raised it.
#pragma once

#include "extended_impl.h"
