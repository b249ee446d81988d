#include "reports/long_answer.h"

#include <memory>

#include "platform/allocator.h"

namespace zemora {

void sendLongJSON(Request& req, std::string&& text) {
  // The releaser owns the text; it runs when the answer is done with.
  auto body = std::make_shared<std::string>(std::move(text));
  *body += '\n';
  const std::string* bytes = body.get();
  req.res.status = 200;
  req.res.set_header("Cache-Control", "no-store");
  req.res.set_content_provider(
      bytes->size(), "application/json; charset=utf-8",
      [bytes](size_t offset, size_t length, httplib::DataSink& sink) {
        return sink.write(bytes->data() + offset, length);
      },
      [body](bool) mutable {
        body.reset();
        platform::returnFreeMemory();
      });
}

}  // namespace zemora
