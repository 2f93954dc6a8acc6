#include "doctor/proxy_probe.h"

#include "doctor/codec.h"

namespace tavrin::cli::doctor {

namespace {

constexpr char kVersion = 0x05;
constexpr unsigned char kNoAuth = 0x00;
constexpr unsigned char kUserPassword = 0x02;
constexpr unsigned char kNoneAcceptable = 0xff;

bool digit(char c) {
  return c >= '0' && c <= '9';
}

std::string method_name(unsigned char method) {
  switch (method) {
    case kNoAuth:
      return "no authentication";
    case kUserPassword:
      return "user/password";
    default:
      return "method " + std::to_string(method);
  }
}

// Reads exactly n more bytes off the connection's received bytes.
bool take(Connection& c, size_t n, std::string* out, Deadline deadline, std::string* why) {
  if (!c.receive_until([n](const std::string& got) { return got.size() >= n; }, deadline,
                       "the proxy", why))
    return false;
  *out = c.received().substr(0, n);
  c.received().erase(0, n);
  return true;
}

// The rest of a connect reply after its first four bytes: the bound
// address, whose length its type gives.
bool skip_bound_address(Connection& c, char type, Deadline deadline, std::string* why) {
  std::string bytes;
  switch (type) {
    case 0x01:
      return take(c, 4 + 2, &bytes, deadline, why);
    case 0x04:
      return take(c, 16 + 2, &bytes, deadline, why);
    case 0x03:
      return take(c, 1, &bytes, deadline, why) &&
             take(c, size_t(static_cast<unsigned char>(bytes[0])) + 2, &bytes, deadline, why);
    default:
      *why = "the proxy's reply has an unknown address type " + std::to_string(int(type));
      return false;
  }
}

}  // namespace

std::string http_status_of(std::string_view head) {
  const std::string_view line = head.substr(0, head.find_first_of("\r\n"));
  if (line.substr(0, 5) != "HTTP/") return {};
  const size_t space = line.find(' ');
  if (space == std::string_view::npos || line.size() < space + 4) return {};
  const std::string_view status = line.substr(space + 1);
  if (!digit(status[0]) || !digit(status[1]) || !digit(status[2])) return {};
  if (status.size() > 3 && status[3] != ' ') return {};
  return std::string(status);
}

int http_status_code(std::string_view status) {
  if (status.size() < 3) return 0;
  return (status[0] - '0') * 100 + (status[1] - '0') * 10 + (status[2] - '0');
}

std::string socks5_reply_meaning(int code) {
  switch (code) {
    case 0:
      return "succeeded";
    case 1:
      return "general SOCKS server failure";
    case 2:
      return "connection not allowed by ruleset";
    case 3:
      return "network unreachable";
    case 4:
      return "host unreachable";
    case 5:
      return "connection refused";
    case 6:
      return "TTL expired";
    case 7:
      return "command not supported";
    case 8:
      return "address type not supported";
    default:
      return "unassigned code";
  }
}

bool http_connect(Connection& c, const Proxy& proxy, const std::string& host, int port,
                  Deadline deadline, std::string* detail) {
  const std::string target = host + ":" + std::to_string(port);
  std::string request = "CONNECT " + target + " HTTP/1.1\r\n";
  if (proxy.has_credentials())
    request +=
        "Proxy-Authorization: Basic " + base64(*proxy.user + ":" + *proxy.password) + "\r\n\r\n";
  else
    request += "Proxy-Connection: Keep-Alive\r\n\r\n";
  std::string why;
  if (!c.send_all(request, deadline, &why)) {
    *detail = why;
    return false;
  }
  const auto head_done = [](const std::string& got) {
    return got.find("\r\n\r\n") != std::string::npos || got.size() > kHttpHeadLimit;
  };
  const bool whole = c.receive_until(head_done, deadline, "the proxy", &why);
  const std::string status = http_status_of(c.received());
  const size_t head_end = c.received().find("\r\n\r\n");
  if (!whole && status.empty()) {
    *detail = "CONNECT " + target + ": " + why;
    return false;
  }
  if (status.empty()) {
    *detail = "CONNECT " + target + ": the proxy's answer is no HTTP status line";
    return false;
  }
  *detail = "CONNECT " + target + ": " + status;
  const int code = http_status_code(status);
  if (code < 200 || code > 299) {
    if (code == 407 || code == 401)
      *detail += proxy.has_credentials()
                     ? " (the proxy refused this user and password)"
                     : " (the proxy wants a user and password: http://USER:PASS@HOST:PORT)";
    return false;
  }
  if (head_end == std::string::npos) {
    *detail += c.received().size() > kHttpHeadLimit ? ", but its head runs over 1023 bytes"
                                                    : ", but " + why;
    return false;
  }
  // What follows the head is the tunnel's: the SIP-C reader takes it.
  c.received().erase(0, head_end + 4);
  return true;
}

bool socks5_connect(Connection& c, const Proxy& proxy, const std::string& host, int port,
                    Deadline deadline, std::string* detail) {
  std::string why, reply;
  const auto fail = [&](const std::string& text) {
    *detail = "SOCKS5: " + text;
    return false;
  };
  const bool offer_password = proxy.has_credentials();
  const std::string greeting =
      offer_password ? std::string("\x05\x02\x00\x02", 4) : std::string("\x05\x01\x00", 3);
  if (!c.send_all(greeting, deadline, &why) || !take(c, 2, &reply, deadline, &why))
    return fail(why);
  if (reply[0] != kVersion) return fail("the proxy does not speak SOCKS5");
  const auto method = static_cast<unsigned char>(reply[1]);
  const std::string offered =
      offer_password ? "no authentication, user/password" : "no authentication";
  if (method == kNoneAcceptable)
    return fail(
        "the proxy accepts none of the offered methods (" + offered + ")" +
        (offer_password ? "" : "; it may want a user and password: socks5://USER:PASS@HOST:PORT"));
  if (method != kNoAuth && !(offer_password && method == kUserPassword))
    return fail("the proxy chose " + method_name(method) + ", which was not offered");
  std::string said = method_name(method);
  if (method == kUserPassword) {
    // Each field carries its length in one byte.
    if (proxy.user->size() > 255 || proxy.password->size() > 255)
      return fail("user or password longer than 255 bytes");
    std::string request(1, '\x01');
    request += char(proxy.user->size());
    request += *proxy.user;
    request += char(proxy.password->size());
    request += *proxy.password;
    if (!c.send_all(request, deadline, &why) || !take(c, 2, &reply, deadline, &why))
      return fail(why);
    if (reply[1] != 0)
      return fail("the proxy refused this user and password (status " +
                  std::to_string(static_cast<unsigned char>(reply[1])) + ")");
    said += " accepted";
  }
  if (host.size() > 255) return fail("host name longer than 255 bytes");
  std::string request("\x05\x01\x00\x03", 4);
  request += char(host.size());
  request += host;
  request += char((port >> 8) & 0xff);
  request += char(port & 0xff);
  const std::string target = host + ":" + std::to_string(port);
  if (!c.send_all(request, deadline, &why) || !take(c, 4, &reply, deadline, &why))
    return fail(said + "; connect " + target + ": " + why);
  const int code = static_cast<unsigned char>(reply[1]);
  const std::string answer = "connect " + target + ": reply " + std::to_string(code) + " (" +
                             socks5_reply_meaning(code) + ")";
  if (reply[0] != kVersion || code != 0) return fail(said + "; " + answer);
  if (!skip_bound_address(c, reply[3], deadline, &why)) return fail(said + "; " + why);
  *detail = "SOCKS5: " + said + "; " + answer;
  return true;
}

}  // namespace tavrin::cli::doctor
