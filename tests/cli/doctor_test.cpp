// tavrin-cli --doctor against the real tavrin-server (demo world, ports 0)
// and the real tinyproxy and dante on loopback ports, all stopped by pid:
// a clean run through each path, then one planted fault per step, each of
// which must stop the run at that step with the reason in its line.
#include <gtest/gtest.h>

#include <regex>

#include "child_process.h"
#include "proxy_children.h"
#include "temp_dir.h"

namespace tavrin::test {
namespace {

using namespace std::chrono_literals;
constexpr auto kLimit = 60s;

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// What one doctor run printed and how it ended.
struct DoctorRun {
  int status = -1;
  std::vector<std::string> lines;
  std::string transcript;
  // The steps in order with their result, "resolve=ok nav-connect=ok ...".
  std::string steps() const {
    static const std::regex step("^\\{\"step\":\"([a-z-]+)\",\"result\":\"([a-z]+)\"");
    std::string out;
    for (const std::string& l : lines)
      if (std::smatch m; std::regex_search(l, m, step))
        out += (out.empty() ? "" : " ") + m[1].str() + "=" + m[2].str();
    return out;
  }
  std::string line_of(const std::string& step) const {
    for (const std::string& l : lines)
      if (has(l, "{\"step\":\"" + step + "\"")) return l;
    return {};
  }
};

class DoctorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_ = std::make_unique<TempDir>("tavrin-doctor");
    server_ = std::make_unique<ChildProcess>(
        TAVRIN_SERVER_BIN,
        std::vector<std::string>{"--data", data_->path.string(), "--demo", "--nav-port", "0",
                                 "--sipc-port", "0", "--signin-port", "0"});
    const auto line = server_->read_until(
        [](const std::string& l) { return has(l, "tavrin-server listening"); }, kLimit);
    std::smatch m;
    const std::regex ports("nav=([0-9]+) sipc=([0-9]+) signin=([0-9]+)");
    if (line && std::regex_search(*line, m, ports)) {
      nav_ = "127.0.0.1:" + m[1].str();
      sipc_ = "127.0.0.1:" + m[2].str();
      signin_ = "https://127.0.0.1:" + m[3].str();
    }
  }
  static void TearDownTestSuite() {
    server_.reset();
    data_.reset();
  }
  void SetUp() override { ASSERT_FALSE(sipc_.empty()) << "tavrin-server did not start"; }

  static DoctorRun doctor(std::vector<std::string> args, bool json = true) {
    args.insert(args.begin(), "--doctor");
    if (json) args.push_back("--json");
    ChildProcess p(TAVRIN_CLI_BIN, args);
    DoctorRun run;
    while (auto l = p.read_line(kLimit)) run.lines.push_back(*l);
    run.status = p.wait_exit(kLimit);
    run.transcript = p.transcript();
    return run;
  }

  static inline std::unique_ptr<TempDir> data_;
  static inline std::unique_ptr<ChildProcess> server_;
  static inline std::string nav_, sipc_, signin_;
};

const std::string kUser = "100000001";
const std::string kPassword = "alice123";

TEST_F(DoctorTest, EveryPathPassesAndEachPlantedFaultStopsAtItsStep) {
  Tinyproxy http;
  ASSERT_TRUE(http.start(Tinyproxy::Credentials{"alice", "s3cret"})) << http.failure();
  Dante socks;
  ASSERT_TRUE(socks.start(false)) << socks.failure();
  Dante socks_with_users;
  ASSERT_TRUE(socks_with_users.start(true)) << socks_with_users.failure();
  const std::string http_url = "http://alice:s3cret@127.0.0.1:" + std::to_string(http.port());
  const std::string socks_url = "socks5://127.0.0.1:" + std::to_string(socks.port());
  const std::string closed = "127.0.0.1:" + std::to_string(free_loopback_port());

  const std::string login = "resolve=ok nav-connect=ok navigation=ok";
  const std::string tail = "account=ok challenge=ok digest=ok";
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string steps;   // every step line, in order
    std::string detail;  // in the last step's line
  } cases[] = {
      {"direct, after navigation",
       {"--nav", nav_, "--user", kUser, "--password", kPassword},
       login + " sipc-connect=ok " + tail,
       "registered for 1200 s"},
      {"through tinyproxy with Basic authorisation",
       {"--nav", nav_, "--proxy", http_url, "--user", kUser, "--password", kPassword},
       login + " proxy-connect=ok proxy=ok " + tail,
       "registered"},
      {"through dante, a mobile number, no navigation",
       {"--server", sipc_, "--proxy", socks_url, "--user", "13900000001", "--password", kPassword},
       "resolve=ok navigation=skipped proxy-connect=ok proxy=ok " + tail,
       "registered"},
      {"a mobile number through the sign-in lookup",
       {"--server", sipc_, "--signin", signin_, "--ca", data_->file("tls/ca.pem"), "--user",
        "13900000001", "--password", kPassword},
       "signin=ok resolve=ok navigation=skipped sipc-connect=ok " + tail,
       "registered"},
      {"no password: the digest is not checked",
       {"--server", sipc_, "--user", kUser},
       "resolve=ok navigation=skipped sipc-connect=ok account=ok challenge=ok digest=skipped",
       "no password"},
      {"a sign-in server whose certificate no known CA signed",
       {"--server", sipc_, "--signin", signin_, "--user", "13900000001", "--password", kPassword},
       "signin=failed",
       "certificate"},
      {"a navigation server name that does not resolve",
       {"--nav", "nav.tavrin.invalid", "--user", kUser},
       "resolve=failed",
       "cannot resolve nav.tavrin.invalid"},
      {"a navigation port nothing listens on",
       {"--nav", closed, "--user", kUser},
       "resolve=ok nav-connect=failed",
       "connection refused"},
      {"the SIP-C port given as the navigation server",
       {"--nav", sipc_, "--user", kUser},
       "resolve=ok nav-connect=ok navigation=failed",
       "no HTTP status line: \\\"SIP-C/2.0 400"},
      {"a SIP-C port nothing listens on",
       {"--server", closed, "--user", kUser},
       "resolve=ok navigation=skipped sipc-connect=failed",
       "connection refused"},
      {"a proxy port nothing listens on",
       {"--server", sipc_, "--proxy", "http://" + closed, "--user", kUser},
       "resolve=ok navigation=skipped proxy-connect=failed",
       "connection refused"},
      {"tinyproxy and a wrong proxy password",
       {"--server", sipc_, "--proxy", "http://alice:wrong@127.0.0.1:" + std::to_string(http.port()),
        "--user", kUser},
       "resolve=ok navigation=skipped proxy-connect=ok proxy=failed",
       "the proxy refused this user and password"},
      {"tinyproxy and no credentials",
       {"--server", sipc_, "--proxy", "http://127.0.0.1:" + std::to_string(http.port()), "--user",
        kUser},
       "resolve=ok navigation=skipped proxy-connect=ok proxy=failed",
       "407 Proxy Authentication Required"},
      {"dante that wants a user and password, none given",
       {"--server", sipc_, "--proxy",
        "socks5://127.0.0.1:" + std::to_string(socks_with_users.port()), "--user", kUser},
       "resolve=ok navigation=skipped proxy-connect=ok proxy=failed",
       "accepts none of the offered methods"},
      {"dante and a SIP-C port nothing listens on",
       {"--server", closed, "--proxy", socks_url, "--user", kUser},
       "resolve=ok navigation=skipped proxy-connect=ok proxy=failed",
       "reply 5 (connection refused)"},
      {"a wrong domain",
       {"--server", sipc_, "--domain", "example.com", "--user", kUser, "--password", kPassword},
       "resolve=ok navigation=skipped sipc-connect=ok account=ok challenge=ok digest=failed",
       "the password is wrong, or there is no such account"},
      // The service tells a stranger no more about an unknown account than
      // about a wrong password.
      {"an unknown account",
       {"--server", sipc_, "--user", "100000077", "--password", kPassword},
       "resolve=ok navigation=skipped sipc-connect=ok account=ok challenge=ok digest=failed",
       "the password is wrong, or there is no such account"},
      {"a wrong password",
       {"--nav", nav_, "--user", kUser, "--password", "wrong"},
       login + " sipc-connect=ok account=ok challenge=ok digest=failed",
       "401 Unauthorized: the password is wrong, or there is no such account"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DoctorRun run = doctor(c.args);
    EXPECT_EQ(run.steps(), c.steps) << run.transcript;
    const bool passes = !has(c.steps, "=failed");
    EXPECT_EQ(run.status, passes ? 0 : 2) << run.transcript;
    ASSERT_FALSE(run.lines.empty());
    EXPECT_TRUE(has(run.lines[run.lines.size() - 2], c.detail)) << run.transcript;
    EXPECT_EQ(run.lines.back().rfind(
                  std::string("{\"result\":\"doctor\",\"ok\":") + (passes ? "true" : "false"), 0),
              0u)
        << run.transcript;
  }
}

TEST_F(DoctorTest, ReadableLinesGiveStepOutcomeTimeAndReason) {
  const DoctorRun run = doctor({"--server", sipc_, "--user", kUser, "--password", "wrong"}, false);
  EXPECT_EQ(run.status, 2) << run.transcript;
  const std::regex ok("^sipc-connect +ok +[0-9]+ ms  " + sipc_ + "$");
  const std::regex failed(
      "^digest +FAILED +[0-9]+ ms  401 Unauthorized: the password is wrong, or there is no such "
      "account$");
  bool saw_ok = false, saw_failed = false;
  for (const std::string& l : run.lines) {
    saw_ok = saw_ok || std::regex_match(l, ok);
    saw_failed = saw_failed || std::regex_match(l, failed);
  }
  EXPECT_TRUE(saw_ok && saw_failed) << run.transcript;
  EXPECT_EQ(run.lines.back(), "stopped at digest: a login fails there too") << run.transcript;
}

}  // namespace
}  // namespace tavrin::test

namespace tavrin::test {
namespace {

// The doctor's tls step against a service with a TLS port: the handshake,
// the chain, the name and the protocol version, through navigation and a
// proxy as a login goes; each failure names the part that failed.
TEST(DoctorTlsTest, TheTlsStepChecksHandshakeChainAndName) {
  TempDir data("tavrin-doctor-tls");
  ChildProcess server(TAVRIN_SERVER_BIN,
                      {"--data", data.path.string(), "--demo", "--nav-port", "0", "--sipc-port",
                       "0", "--no-signin", "--sipc-tls-port", "0"});
  const auto line = server.read_until(
      [](const std::string& l) { return has(l, "tavrin-server listening"); }, kLimit);
  std::smatch m;
  ASSERT_TRUE(line && std::regex_search(*line, m,
                                        std::regex("nav=([0-9]+) sipc=([0-9]+).* sipc-tls=([0-9]+)")));
  const std::string nav = "127.0.0.1:" + m[1].str(), sipc = "127.0.0.1:" + m[2].str(),
                    tls = "tls://127.0.0.1:" + m[3].str();
  const std::string ca = data.file("tls/ca.pem");
  Dante socks;
  ASSERT_TRUE(socks.start(false)) << socks.failure();
  const std::string tail = "account=ok challenge=ok digest=ok";
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string steps;
    std::string tls_detail;
  } cases[] = {
      {"tls:// with the service's CA",
       {"--server", tls, "--ca", ca},
       "resolve=ok navigation=skipped sipc-connect=ok tls=ok " + tail,
       "TLSv1.3"},
      {"navigation names the TLS port; through dante",
       {"--nav", nav, "--proxy", "socks5://127.0.0.1:" + std::to_string(socks.port()), "--ca", ca},
       "resolve=ok nav-connect=ok navigation=ok proxy-connect=ok proxy=ok tls=ok " + tail,
       "chain ok; name 127.0.0.1 ok"},
      {"no --ca: the system's store does not know the CA",
       {"--server", tls},
       "resolve=ok navigation=skipped sipc-connect=ok tls=failed",
       "chain: "},
      {"TLS asked of the plain port",
       {"--server", "tls://" + sipc, "--ca", ca},
       "resolve=ok navigation=skipped sipc-connect=ok tls=failed",
       "handshake: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"--doctor", "--json", "--user", "100000001", "--password",
                                  "alice123"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ChildProcess p(TAVRIN_CLI_BIN, args);
    std::string steps, tls_line;
    static const std::regex step("^\\{\"step\":\"([a-z-]+)\",\"result\":\"([a-z]+)\"");
    while (auto l = p.read_line(kLimit)) {
      if (std::smatch s; std::regex_search(*l, s, step))
        steps += (steps.empty() ? "" : " ") + s[1].str() + "=" + s[2].str();
      if (has(*l, "{\"step\":\"tls\"")) tls_line = *l;
    }
    EXPECT_EQ(steps, c.steps) << p.transcript();
    EXPECT_TRUE(has(tls_line, c.tls_detail)) << tls_line;
    EXPECT_EQ(p.wait_exit(kLimit), has(c.steps, "=failed") ? 2 : 0);
  }
}

}  // namespace
}  // namespace tavrin::test
