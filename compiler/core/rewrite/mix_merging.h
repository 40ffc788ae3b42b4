// Works a mix into the operation that produces its first source, by mixing that operation's sources instead:
//
//   mix(a + b, k)  ->  mix(a, k) + mix(b, 0)
#pragma once

namespace tessu::compiler {

class IrInstruction;

bool can_merge_producer(IrInstruction& mix);

// Answers the producer, which now computes all that the mix does. The mix stays, for its readers to be redirected.
IrInstruction& rebuild_producer_with_copies(IrInstruction& mix);

}  // namespace tessu::compiler
