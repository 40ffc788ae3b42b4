// The identifiers of a compute program's threads and groups. The hardware supplies only some of them, so making such a
// register puts in ENTRY the integer code that derives it. With groups of X * Y * Z = N threads, in every mode
//
//   I_TIDF = I_TID.x + X I_TID.y + X Y I_TID.z        T_BIDF likewise, with the size of the dispatch
//   A_TID  = T_BID (X, Y, Z) + I_TID                  A_TIDF = T_BIDF N + I_TIDF
#pragma once

#include "compiler/core/registers/register_classes.h"

namespace tessu::compiler {

class ThreadIdRegister : public TempRegister {
 public:
  // Ends the compile when the target has no input for the file.
  ThreadIdRegister(ShaderUnit& unit, RegisterFile file, int index);
};

}  // namespace tessu::compiler
