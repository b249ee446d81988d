// The signed-in user as every handler receives it.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace zemora {

struct User {
  int64_t id = 0;
  std::string username;
  std::string full_name;
  std::string role;  // "admin" or "sales"

  bool IsAdmin() const { return role == "admin"; }
};

// Admin only when there is a user and its role is exactly "admin".
inline bool IsAdmin(const User* u) {
  return u && u->IsAdmin();
}

inline void to_json(nlohmann::json& j, const User& u) {
  j = {{"id", u.id}, {"username", u.username}, {"full_name", u.full_name}, {"role", u.role}};
}

}  // namespace zemora
