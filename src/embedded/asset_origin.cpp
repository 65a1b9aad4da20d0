#include "embedded/asset_origin.hpp"

namespace tervalo {

bool is_asset_origin_url(std::string_view url) {
  if (!url.starts_with(kAssetOrigin)) return false;
  const std::string_view rest = url.substr(kAssetOrigin.size());
  // "tervalo://localhost.evil" or "tervalo://localhost:1" name another origin.
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace tervalo
