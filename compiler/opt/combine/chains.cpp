/*
 * Finds the longest run of links below a root by a depth-first walk, then records the route in the
 * links' flags. Both public measures share that walk and differ just in which producer may
 * continue a chain. Climbing back goes through the users of a link, which relies on is_chain_link
 * admitting producers with a single use.
 */
#include "compiler/opt/combine/chains.h"

namespace tessu::compiler {
namespace {

// A link has one user, so the way back to the root needs no stack.
template <typename Predicate>
Chain measure(IrInstruction& root, Predicate continues) {
  const auto next_link = [&](const IrInstruction& link, int after) -> IrInstruction* {
    for (int k : from_to(after + 1, 2)) {
      if (is_chain_link(link, k) && link.source_index_value(k) == 0 && link.producer(k)->block() == link.block() &&
          continues(link, k)) {
        return link.producer(k);
      }
    }
    return nullptr;
  };

  Chain chain{1, &root};
  IrInstruction* link = &root;
  for (int depth = 1, explored = 0; depth > 0;) {
    clear_second_source_deeper(*link);
    if (IrInstruction* below = next_link(*link, explored)) {
      link = below;
      explored = 0;
      // Strictly deeper, so that the route through source 1, walked first, wins a tie.
      if (++depth > chain.length) chain = {depth, link};
    } else if (--depth > 0) {
      // Resume after the source just climbed out of: back from source 1 the search tries 2, and
      // back from 2 it finds nothing and climbs again.
      explored = source_reading(*link->users().front(), *link);
      link = link->users().front();
    }
  }

  for (link = chain.deepest; link != &root; link = link->users().front()) {
    if (source_reading(*link->users().front(), *link) == 2) mark_second_source_deeper(*link->users().front());
  }
  return chain;
}

}  // namespace

bool is_chain_link(const IrInstruction& reader, int source) {
  const IrInstruction* link = reader.producer(source);
  return link && link->has_single_unpinned_use() && !link->has_result_modifier() && !link->is_partial_write() &&
         !reader.source(source).has_modifier();
}

Chain chain_depth(IrInstruction& root) {
  return measure(root, [](const IrInstruction& link, int k) { return link.producer(k)->is(link.opcode()); });
}

Chain mixed_chain_depth(IrInstruction& root) {
  return measure(root, [](const IrInstruction& link, int k) {
    return link.producer(k)->is(Opcode::INT_ADD, Opcode::INT_SUBTRACT) && (k == 1 || link.is(Opcode::INT_ADD));
  });
}

}  // namespace tessu::compiler
