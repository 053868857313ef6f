// What the kit needs from outside the process: sounds, the shell, the screen.
// A seam, so that tests record instead of playing sounds or opening browsers.
#pragma once

#include <string>

namespace kit {

class Platform {
 public:
  virtual ~Platform() = default;
  // Plays a wave file asynchronously; false when it cannot be found.
  virtual bool playWave(const std::string& path) = 0;
  virtual void defaultSound() = 0;
  // Opens a document or address with the desktop's default application, or
  // starts a program; false on failure.
  virtual bool shellExecute(const std::string& operation, const std::string& file,
                            const std::string& parameters, const std::string& folder) = 0;
};

Platform& platform();
// Installs p (nullptr restores the real one); returns the previous one.
Platform* setPlatform(Platform* p);

}  // namespace kit
