// A Hayes modem on a pseudo-terminal, for tests that run the real chat (and pppd's
// stand-in) against the device path it gives. It echoes what it is sent, answers OK to
// every AT command, and answers a dial by the dialed number's last digit:
//
//   1 CONNECT 33600   2 BUSY   3 NO CARRIER   4 NO DIALTONE   5 NO ANSWER
//   6 nothing at all (a modem that never answers the dial)   7 VOICE
//
// A modem made Dead answers nothing at all, not even AT.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace platform::ras::testing {

class HayesModem {
 public:
  explicit HayesModem(bool dead = false) : dead_(dead) {
    int master = -1, slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
      throw std::runtime_error("openpty failed");
    master_ = master;
    // Held open so that the master never reads end-of-file between two users of the
    // device (chat, then pppd).
    slave_ = slave;
    path_ = name;
    termios mode{};
    tcgetattr(slave_, &mode);
    cfmakeraw(&mode);
    tcsetattr(slave_, TCSANOW, &mode);
    thread_ = std::thread([this] { Run(); });
  }
  ~HayesModem() {
    stop_ = true;
    thread_.join();
    close(master_);
    close(slave_);
  }
  HayesModem(const HayesModem&) = delete;
  HayesModem& operator=(const HayesModem&) = delete;

  const std::string& path() const { return path_; }
  // The last number dialed, for tests of what reached the modem.
  std::string Dialed() const {
    std::lock_guard lock(mutex_);
    return dialed_;
  }

 private:
  void Run() {
    std::string line;
    bool connected = false;
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
        continue;
      char buffer[256];
      const ssize_t got = read(master_, buffer, sizeof(buffer));
      if (got <= 0 || dead_ || connected)
        continue;
      Write(std::string(buffer, static_cast<std::size_t>(got)));  // echo, as E1
      for (ssize_t i = 0; i < got; ++i) {
        const char c = buffer[i];
        if (c == '\r' || c == '\n') {
          if (!line.empty())
            connected = Answer(line);
          line.clear();
        } else if (line.size() < 256) {
          line += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
      }
    }
  }

  // True once connected: the modem then carries data and answers nothing.
  bool Answer(const std::string& command) {
    if (command.rfind("AT", 0) != 0)
      return false;
    const auto dial = command.find('D', 2);
    if (dial == std::string::npos) {
      Write("\r\nOK\r\n");
      return false;
    }
    std::string number;
    for (char c : command.substr(dial + 1)) {
      if (std::isdigit(static_cast<unsigned char>(c)))
        number += c;
    }
    {
      std::lock_guard lock(mutex_);
      dialed_ = number;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    switch (number.empty() ? '0' : number.back()) {
      case '1':
        Write("\r\nCONNECT 33600\r\n");
        return true;
      case '2':
        Write("\r\nBUSY\r\n");
        break;
      case '3':
        Write("\r\nNO CARRIER\r\n");
        break;
      case '4':
        Write("\r\nNO DIALTONE\r\n");
        break;
      case '5':
        Write("\r\nNO ANSWER\r\n");
        break;
      case '7':
        Write("\r\nVOICE\r\n");
        break;
      default:
        break;
    }
    return false;
  }

  void Write(const std::string& text) { (void)!write(master_, text.data(), text.size()); }

  bool dead_;
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::string dialed_;
  std::thread thread_;
};

}  // namespace platform::ras::testing
