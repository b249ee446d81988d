// Long report lists are written straight into the answer's text instead of
// being built as json values first. Members must be written in key order,
// the order writeJSON gives every object.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "api/json_text.h"

namespace zemora {

class JSONObject {
 public:
  explicit JSONObject(std::string& out) : out_(out) { out_ += '{'; }
  JSONObject& num(const char* key, int64_t v) {
    appendJSONInt(member(key), v);
    return *this;
  }
  JSONObject& text(const char* key, std::string_view v) {
    appendJSONString(member(key), v);
    return *this;
  }
  JSONObject& textOrNull(const char* key, const std::string* v) {
    if (v)
      appendJSONString(member(key), *v);
    else
      member(key) += "null";
    return *this;
  }
  // A value that is JSON text already.
  JSONObject& raw(const char* key, std::string_view json) {
    member(key) += json;
    return *this;
  }
  // A list whose items are JSON text already, joined by commas.
  JSONObject& list(const char* key, std::string_view items) {
    std::string& out = member(key);
    out += '[';
    out += items;
    out += ']';
    return *this;
  }
  void close() { out_ += '}'; }

 private:
  std::string& member(const char* key) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += '"';
    out_ += key;
    out_ += "\":";
    return out_;
  }
  std::string& out_;
  bool first_ = true;
};

}  // namespace zemora
