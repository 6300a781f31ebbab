// Every operation of an extended type is forced inline, so that the step that
// raises a floating-point exception belongs to the routine that computes, in
// every build type.
#pragma once

#define CALCOMB_EXTENDED_OP [[gnu::always_inline]] inline
