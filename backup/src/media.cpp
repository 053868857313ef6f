#include "backup/media.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include "host/codepage.h"
#include "host/file.h"
#include "host/paths.h"

namespace fs = std::filesystem;

namespace backup {
namespace {

std::string shown(const fs::path& p) { return host::fileNameToRuntime(p.string()); }

// "Hay demasiados archivos abiertos." (4), "Acceso denegado." (5) or "Error n".
std::string createErrorTitle(int code) {
  if (code == host::win::kTooManyOpenFiles) return "Hay demasiados archivos abiertos.";
  if (code == host::win::kAccessDenied) return "Acceso denegado.";
  return "Error " + std::to_string(code);
}

bool isRegular(const fs::directory_entry& e) {
  std::error_code ec;
  return fs::is_regular_file(e.symlink_status(ec));
}

// Copies size bytes in blocks; onBlock gets the bytes copied so far. Short
// reads and failed writes are told with their codes.
template <class OnBlock>
bool copyBlocks(host::File& in, std::uint64_t inAt, host::File& out, std::uint64_t outAt, std::uint64_t size,
                std::vector<char>& buffer, const MediaDialog& d, OnBlock onBlock, bool reading = false) {
  std::uint64_t copied = 0;
  while (copied < size) {
    if (reading && d.status) d.status("Leyendo Archivo....");
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size - copied, buffer.size()));
    host::Result<std::size_t> got = in.read(inAt + copied, buffer.data(), want);
    if (!got || *got != want) {
      d.error("Error de lectura " + std::to_string(got ? 0 : got.status().code()), "Error");
      return false;
    }
    if (host::Status s = out.write(outAt + copied, buffer.data(), want); !s) {
      d.error("Error de escritura " + std::to_string(s.code()), "Error");
      return false;
    }
    copied += want;
    onBlock(copied);
  }
  return true;
}

}  // namespace

std::string pieceId(int n) {
  if (n >= 1 && n <= 9) return std::string(1, static_cast<char>('0' + n));
  if (n >= 10 && n <= 35) return std::string(1, static_cast<char>(n + 55));
  return {};
}

std::string pieceName(int n) { return std::string(kBaseName) + ".PK" + pieceId(n); }

bool Medium::mounted() const {
  struct stat self {
  }, parent{};
  if (::lstat(root_.c_str(), &self) != 0 || !S_ISDIR(self.st_mode)) return false;
  const fs::path up = root_.parent_path();
  if (::stat(up.c_str(), &parent) != 0) return false;
  return self.st_dev != parent.st_dev;
}

std::optional<std::uint64_t> Medium::freeSpace() {
  if (!mounted()) return std::nullopt;
  std::error_code ec;
  const fs::space_info s = fs::space(root_, ec);
  if (ec) return std::nullopt;
  return s.available;
}

std::vector<std::string> Medium::rootFiles() const {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec))
    if (isRegular(*it)) names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool Medium::holdsFiles() const {
  std::error_code ec;
  return fs::directory_iterator(root_, ec) != fs::directory_iterator();
}

Outcome Medium::eraseRootFiles() {
  // The root itself must be the configured folder, not a link to elsewhere.
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(root_, ec)))
    return Outcome::fail(host::cp1252("La unidad configurada no es una carpeta: ") + shown(root_));
  for (const std::string& name : rootFiles()) {
    if (host::Status s = host::eraseFile(root_ / name); !s) return Outcome::fail(s.message());
  }
  return {};
}

bool spreadOverMedia(const fs::path& archive, Medium& medium, const MediaDialog& d, std::size_t blockSize) {
  host::File in;
  if (host::Status s = in.open(archive, host::Access::Read, host::Share::Shared); !s) {
    d.error("Error de apertura " + std::to_string(s.code()), shown(archive.filename()));
    return false;
  }
  const std::uint64_t total = in.size() ? *in.size() : 0;
  std::uint64_t remaining = total, done = 0;
  std::vector<char> buffer(blockSize);
  if (d.progress) d.progress(0);
  for (int n = 1; remaining > 0; ++n) {
    if (pieceId(n).empty()) {
      d.error(host::cp1252("La copia necesita más piezas de las que admite el nombre."), "Error");
      return false;
    }
    if (!d.insert(n)) return false;
    std::optional<std::uint64_t> room = medium.freeSpace();
    if (!room) {
      d.notPresent();
      return false;
    }
    if (medium.holdsFiles()) {
      if (!d.overwrite()) return false;
      if (Outcome o = medium.eraseRootFiles(); !o) {
        d.error(o.error, "Error");
        return false;
      }
      room = medium.freeSpace();
      if (!room) {
        d.notPresent();
        return false;
      }
    }
    if (*room == 0) {
      d.error(host::cp1252("El medio no tiene espacio libre."), "Error");
      return false;
    }
    std::uint64_t size = std::min(*room, remaining);
    const fs::path piece = medium.root() / pieceName(n);
    host::File out;
    if (host::Status s =
            out.open(piece, host::Access::ReadWrite, host::Share::Exclusive, host::Disposition::CreateAlways);
        !s) {
      d.error(host::cp1252("No se puede crear el archivo en diskette."), createErrorTitle(s.code()));
      return false;
    }
    const std::uint64_t from = done;
    const bool copied = copyBlocks(
        in, from, out, 0, size, buffer, d,
        [&](std::uint64_t n) {
          done = from + n;
          if (d.progress) d.progress(static_cast<int>(done * 100 / std::max<std::uint64_t>(total, 1)));
        },
        true);
    if (!copied) return false;
    remaining -= size;
    if (d.status) d.status("Escribiendo en diskette  " + shown(piece));
    // The piece is on the medium before the user is asked for the next one.
    host::Status s = out.flush(true);
    if (host::Status c = out.close(); s) s = c;
    if (!s) {
      d.error("No se pudo cerrar correctamente el archivo", "Error " + std::to_string(s.code()));
      return false;
    }
  }
  return true;
}

bool joinFromMedia(Medium& medium, const fs::path& workFile, const MediaDialog& d, std::size_t blockSize) {
  host::File out;
  if (host::Status s =
          out.open(workFile, host::Access::ReadWrite, host::Share::Exclusive, host::Disposition::CreateAlways);
      !s) {
    d.error(host::cp1252("No se puede crear el archivo de trabajo."), createErrorTitle(s.code()));
    return false;
  }
  std::uint64_t written = 0;
  std::vector<char> buffer(blockSize);
  for (int n = 1;; ++n) {
    if (pieceId(n).empty()) {
      d.error(host::cp1252("La copia tiene más piezas de las que admite el nombre."), "Error");
      return false;
    }
    if (n > 1) {
      if (!d.insert(n)) return false;
      if (d.progress) d.progress(0);
    }
    const fs::path piece = medium.root() / pieceName(n);
    host::File in;
    while (true) {
      std::error_code ec;
      if (!fs::is_regular_file(fs::symlink_status(piece, ec))) {
        d.outOfSequence(n);
        if (!d.insert(n)) return false;
        continue;
      }
      if (host::Status s = in.open(piece, host::Access::Read, host::Share::Shared); !s) {
        d.error("Error de apertura " + std::to_string(s.code()), shown(piece));
        if (!d.insert(n)) return false;
        continue;
      }
      break;
    }
    const std::optional<std::uint64_t> room = medium.freeSpace();
    const bool last = room && *room > 0;
    const std::uint64_t size = in.size() ? *in.size() : 0;
    const bool copied = copyBlocks(in, 0, out, written, size, buffer, d, [&](std::uint64_t n) {
      if (d.progress) d.progress(static_cast<int>(n * 100 / std::max<std::uint64_t>(size, 1)));
    });
    if (!copied) return false;
    written += size;
    if (host::Status s = in.close(); !s) {
      d.error("Error al cerrar " + shown(piece), "Error " + std::to_string(s.code()));
      return false;
    }
    if (last) {
      if (host::Status s = out.close(); !s) {
        d.error("Error al cerrar FWBACKUP.TMP", "Error " + std::to_string(s.code()));
        return false;
      }
      return true;
    }
  }
}

}  // namespace backup
