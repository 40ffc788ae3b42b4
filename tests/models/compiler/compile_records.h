// A request and a result as a host would prepare them: every constant register free, tables lent, inputs preset.
#pragma once

#include <vector>

#include "compiler/include/compile_request.h"
#include "compiler/include/compile_result.h"
#include "compiler/include/render_state_record.h"

namespace tessu::test {

class CompileRecords {
 public:
  CompileRecords();
  CompileRecords(const CompileRecords&) = delete;
  CompileRecords& operator=(const CompileRecords&) = delete;

  // The request points at a copy of the tokens.
  void set_program(std::vector<uint32_t> tokens);
  // The next vertex program is linked to the inputs of this pixel program.
  void link_to(const CompileResult& pixel_result);
  // Once this has been asked for, the request carries it.
  RenderStateRecord& render_state();

  CompileRequest request{};
  CompileLinkInfo link_info{};
  CompileResult result{};

 private:
  static constexpr int TABLE_CAPACITY = 256;

  std::vector<uint32_t> tokens_;
  RenderStateRecord render_state_{};
  std::vector<ResultConstantEntry> entries_;
  std::vector<ResultConstantVector> vectors_;
};

}  // namespace tessu::test
