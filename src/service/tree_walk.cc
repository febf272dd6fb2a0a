/*
 * Drops trailing slashes but keeps a lone "/", then keeps only the last leading slash: "///a//"
 * gives "/a".
 */
#include "service/tree_walk.h"

namespace zefo {

std::string TidyHostPath(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t lead = 0;
  while (lead + 1 < p.size() && p[lead] == '/' && p[lead + 1] == '/') ++lead;
  return p.substr(lead);
}

}  // namespace zefo
