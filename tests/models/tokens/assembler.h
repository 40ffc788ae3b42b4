// Programs as text, so that tests can be tables of them. printer.h goes the other way; syntax.h lists the words.
//
//   ps; dcl_pixel diffuse; dcl_pixel t0; dcl_sampler(0); def c1, 0, 0.5, 1, 2
//   sample(0) r0, t0.xyzw_dw                // A semicolon or a new line ends a statement.
//   if_ge r0.x, c1.y; mad_x2_sat r0.xy, -|t0.yx|, c1, diffuse_bias; endif
//   mov colour, r0
//
// Instruction  mnemonic, then _ne _eq _gt _ge _le _lt, _x2 _x4 _x8 _d2 _d4 _d8 and _sat where they apply, then
//              (control, first extra token, second extra token), of which any tail may be left out and _ skips one.
//              The control is added to the relation, and to the usual bits of dcl_pixel and dcl_sampler; (=control)
//              leaves the usual bits out.
// Register     r3, c-1, position (number 0), type47#2; then [a0.x] or [loop] for relative addressing, [r1.x],
//              [r1.x + 2] or [2] for an index and an immediate, and :register for a second dimension.
// Destination  .xz names lanes; .x_01 goes by position, where _ keeps a lane and 0 and 1 write constants.
// Source       .yx01 selects, the last selector repeating; .x-yz-w negates single lanes; -r0 and |r0|; then _comp
//              _bias _x2 _sign _sat, and _dy _dz _dw to divide.
// Words        follow the operands. They are floats in the def of a c or l register, else integers; 0x gives bits.
// raw 1, 0x200 puts words into the stream as they stand. The header is whatever the text starts with, and an END is
// added unless the text says `end` or `unterminated`. Operand counts are not checked: tests need malformed programs.
#pragma once

#include <string_view>

#include "tests/models/tokens/program.h"

namespace tessu::test {

// Throws std::invalid_argument, quoting the statement, when the text is not in the language.
Tokens assemble(std::string_view text);

}  // namespace tessu::test
