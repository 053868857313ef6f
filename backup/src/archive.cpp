#include "backup/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>
#include <system_error>

#include "host/codepage.h"
#include "host/dir.h"
#include "host/file.h"
#include "host/paths.h"

namespace fs = std::filesystem;

namespace backup {
namespace {

constexpr zip_uint32_t kDeflateLevel = 6;

// The zip library's error, said to the user in Spanish (its own texts are
// English).
std::string zipErrorText(int code) {
  const char* text = nullptr;
  switch (code) {
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
    case ZIP_ER_EOF:
      text = "La copia está incompleta o dañada: no es un archivo zip completo";
      break;
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
      text = "La copia está dañada: sus datos no se pueden descomprimir";
      break;
    case ZIP_ER_MULTIDISK:
      text = "La copia está repartida en varios discos de otra forma que la del programa";
      break;
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_OPNOTSUPP:
      text = "La copia usa un método de compresión que el programa no lee";
      break;
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
      text = "La copia está protegida con contraseña";
      break;
    case ZIP_ER_NOENT:
      text = "El archivo no existe";
      break;
    case ZIP_ER_EXISTS:
      text = "El archivo ya existe";
      break;
    case ZIP_ER_OPEN:
    case ZIP_ER_TMPOPEN:
      text = "No se pudo abrir el archivo";
      break;
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL:
      text = "Error de lectura";
      break;
    case ZIP_ER_WRITE:
    case ZIP_ER_CLOSE:
    case ZIP_ER_RENAME:
    case ZIP_ER_REMOVE:
      text = "Error de escritura";
      break;
    case ZIP_ER_MEMORY:
      text = "Memoria insuficiente";
      break;
    case ZIP_ER_RDONLY:
      text = "El archivo es de solo lectura";
      break;
    default:
      return "Error " + std::to_string(code) + " del archivo zip";
  }
  return host::cp1252(text);
}

std::string zipMessage(zip_t* za) { return zipErrorText(zip_error_code_zip(zip_get_error(za))); }

std::string zipOpenMessage(int code) { return zipErrorText(code); }

// A name beside target that nothing else uses: hidden, so that a scan of the
// folder never takes it for a file of the installation.
fs::path uniqueBeside(const fs::path& target) { return host::uniqueNameBeside(target, ".part"); }

void removeQuietly(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

std::string fileName(const fs::path& p) { return host::fileNameToRuntime(p.string()); }

struct PackState {
  const std::vector<ListedFile>* files;
  std::vector<std::uint64_t> before;  // bytes of the files ahead of each one
  std::uint64_t total = 0;
  const PackProgress* progress;
};

// libzip reports the share of the whole close, one equal slice per entry,
// moving through a slice as the entry's bytes are read.
void onProgress(zip_t*, double share, void* data) {
  auto* st = static_cast<PackState*>(data);
  const std::size_t n = st->files->size();
  if (n == 0 || !*st->progress) return;
  const double scaled = std::clamp(share, 0.0, 1.0) * static_cast<double>(n);
  std::size_t index = std::min(n - 1, static_cast<std::size_t>(scaled));
  const double fileShare = std::clamp(scaled - static_cast<double>(index), 0.0, 1.0);
  const double size = static_cast<double>((*st->files)[index].size);
  const double overall =
      st->total == 0 ? share
                     : (static_cast<double>(st->before[index]) + fileShare * size) / static_cast<double>(st->total);
  (*st->progress)(index, share >= 1.0 ? 1.0 : fileShare, std::clamp(overall, 0.0, 1.0));
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool within(const fs::path& root, const fs::path& p) {
  const fs::path rel = p.lexically_relative(root);
  if (rel.empty()) return false;
  auto it = rel.begin();
  return it == rel.end() || *it != "..";
}

// The entry of folder named like the UTF-8 name without regard to case.
fs::path findNoCase(const fs::path& folder, const std::string& utf8) {
  std::error_code ec;
  const fs::path exact = folder / utf8;
  if (fs::exists(fs::symlink_status(exact, ec))) return exact;
  const std::string wanted = host::fromUtf8(utf8);
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (host::equalNoCase1252(host::fileNameToRuntime(it->path().filename().string()), wanted)) return it->path();
  return exact;
}

struct Pending {
  fs::path temp;
  fs::path target;
  std::time_t mtime = 0;
};

// Removes what a failed restore wrote: the unique files and the folders it
// made (only while they are empty).
void undo(const std::vector<Pending>& pending, const std::vector<fs::path>& made) {
  for (const Pending& p : pending) removeQuietly(p.temp);
  for (auto it = made.rbegin(); it != made.rend(); ++it) {
    std::error_code ec;
    fs::remove(*it, ec);  // fails harmlessly when not empty
  }
}

Outcome makeFolders(const fs::path& folder, std::vector<fs::path>& made) {
  std::vector<fs::path> missing;
  std::error_code ec;
  for (fs::path p = folder; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (host::Status s = host::makeFolder(*it); !s) return Outcome::fail(s.message());
    made.push_back(*it);
  }
  if (!fs::is_directory(folder, ec)) return Outcome::fail(host::cp1252("No es una carpeta: ") + fileName(folder));
  return {};
}

Outcome extractEntry(zip_t* za, zip_uint64_t index, std::uint64_t size, const fs::path& temp) {
  host::File out;
  if (host::Status s = out.open(temp, host::Access::ReadWrite, host::Share::Exclusive, host::Disposition::CreateNew);
      !s)
    return Outcome::fail(s.message());
  zip_file_t* zf = zip_fopen_index(za, index, 0);
  if (!zf) return Outcome::fail(zipMessage(za));
  std::vector<char> buffer(1 << 16);
  std::uint64_t done = 0;
  Outcome result;
  while (true) {
    const zip_int64_t n = zip_fread(zf, buffer.data(), buffer.size());
    if (n < 0) {
      result = Outcome::fail(host::cp1252(zip_file_strerror(zf)));
      break;
    }
    if (n == 0) break;
    // Never more than the entry says it holds.
    if (done + static_cast<std::uint64_t>(n) > size) {
      result = Outcome::fail(host::cp1252("Entrada dañada: más datos de los declarados"));
      break;
    }
    if (host::Status s = out.write(done, buffer.data(), static_cast<std::size_t>(n)); !s) {
      result = Outcome::fail(s.message());
      break;
    }
    done += static_cast<std::uint64_t>(n);
  }
  zip_fclose(zf);
  if (result && done != size) result = Outcome::fail(host::cp1252("Entrada dañada: faltan datos"));
  if (host::Status s = out.close(); result && !s) result = Outcome::fail(s.message());
  return result;
}

}  // namespace

Outcome makeArchive(const std::vector<ListedFile>& files, const fs::path& target, const PackProgress& progress) {
  if (files.empty()) return Outcome::fail(host::cp1252("La lista de respaldo no selecciona ningún archivo."));
  const fs::path temp = uniqueBeside(target);
  int code = 0;
  zip_t* za = zip_open(temp.c_str(), ZIP_CREATE | ZIP_EXCL, &code);
  if (!za) return Outcome::fail(zipOpenMessage(code) + ": " + fileName(temp));

  PackState st{&files, {}, 0, &progress};
  for (const ListedFile& f : files) {
    st.before.push_back(st.total);
    st.total += f.size;
  }
  for (const ListedFile& f : files) {
    zip_source_t* src = zip_source_file(za, f.disk.c_str(), 0, 0);
    if (!src) {
      std::string why = zipMessage(za);
      zip_discard(za);
      return Outcome::fail(why + ": " + f.path);
    }
    const zip_int64_t idx = zip_file_add(za, entryName(f.path).c_str(), src, ZIP_FL_ENC_UTF_8);
    if (idx < 0) {
      zip_source_free(src);
      std::string why = zipMessage(za);
      zip_discard(za);
      return Outcome::fail(why + ": " + f.path);
    }
    // zlib's default level, the one zip and every other tool use; the zip
    // library's own default (0) means its best and slowest level.
    zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, kDeflateLevel);
  }
  zip_register_progress_callback_with_state(za, 0.001, onProgress, nullptr, &st);
  if (zip_close(za) != 0) {
    std::string why = zipMessage(za);
    zip_discard(za);
    removeQuietly(temp);
    return Outcome::fail(why);
  }
  if (host::Status s = host::renameFile(temp, target, true); !s) {
    removeQuietly(temp);
    return Outcome::fail(s.message());
  }
  return {};
}

Outcome copyWhole(const fs::path& from, const fs::path& target) {
  const fs::path temp = uniqueBeside(target);
  if (host::Status s = host::copyFile(from, temp, true); !s) {
    removeQuietly(temp);
    return Outcome::fail(s.message());
  }
  {
    host::File f;
    if (f.open(temp, host::Access::ReadWrite, host::Share::Shared)) f.flush(true);
  }
  if (host::Status s = host::renameFile(temp, target, true); !s) {
    removeQuietly(temp);
    return Outcome::fail(s.message());
  }
  return {};
}

Outcome listArchive(const fs::path& archive, std::vector<ArchiveEntry>* entries) {
  int code = 0;
  zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!za) return Outcome::fail(zipOpenMessage(code) + ": " + fileName(archive));
  const zip_int64_t n = zip_get_num_entries(za, 0);
  entries->clear();
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0) {
      std::string why = zipMessage(za);
      zip_discard(za);
      return Outcome::fail(why);
    }
    std::string name = st.name ? st.name : "";
    const bool folder = !name.empty() && isSeparator(name.back());
    entries->push_back({std::move(name), (st.valid & ZIP_STAT_SIZE) ? st.size : 0, folder});
  }
  zip_discard(za);
  return {};
}

std::uint64_t freeSpaceOf(const fs::path& folder) {
  std::error_code ec;
  const fs::space_info s = fs::space(folder, ec);
  return ec ? 0 : s.available;
}

Outcome entryTarget(const fs::path& root, const std::string& name, fs::path* target) {
  const std::string shown = host::fromUtf8(name);
  const Outcome refused = Outcome::fail(host::cp1252("Nombre no permitido en la copia: ") + shown);
  if (name.empty() || isSeparator(name.front()) || name.find(':') != std::string::npos) return refused;
  std::vector<std::string> parts;
  std::size_t b = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || isSeparator(name[i])) {
      std::string part = name.substr(b, i - b);
      if (part == "..") return refused;
      if (!part.empty() && part != ".") parts.push_back(std::move(part));
      b = i + 1;
    }
  }
  if (parts.empty()) return refused;
  std::error_code ec;
  const fs::path base = fs::weakly_canonical(root, ec);
  fs::path p = root;
  for (const std::string& part : parts) p = findNoCase(p, part);
  // The folder the entry lands in, every link on the way followed, must
  // still be the program folder or below it.
  const fs::path landing = fs::weakly_canonical(p.parent_path(), ec);
  if (ec || (landing != base && !within(base, landing))) return refused;
  *target = p;
  return {};
}

Outcome restoreArchive(const fs::path& archive, const fs::path& root, const RestoreProgress& progress,
                       const FreeSpace& freeSpace, const CheckLanded& check) {
  std::vector<ArchiveEntry> entries;
  if (Outcome o = listArchive(archive, &entries); !o) return o;
  std::vector<fs::path> targets;
  std::uint64_t total = 0;
  for (const ArchiveEntry& e : entries) {
    fs::path t;
    if (Outcome o = entryTarget(root, e.name, &t); !o) return o;
    targets.push_back(t);
    if (!e.folder) total += e.size;
  }
  if (total > freeSpace(root))
    return Outcome::fail(host::cp1252("No hay espacio libre suficiente para restaurar la copia: se necesitan ") +
                         withThousands(total) + " bytes.");

  int code = 0;
  zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &code);
  if (!za) return Outcome::fail(zipOpenMessage(code) + ": " + fileName(archive));
  std::vector<Pending> pending;
  std::vector<fs::path> made;
  Outcome result;
  for (std::size_t i = 0; i < entries.size() && result; ++i) {
    const ArchiveEntry& e = entries[i];
    if (e.folder) {
      result = makeFolders(targets[i], made);
    } else {
      result = makeFolders(targets[i].parent_path(), made);
      if (result) {
        Pending p{uniqueBeside(targets[i]), targets[i], 0};
        zip_stat_t st;
        if (zip_stat_index(za, i, 0, &st) == 0 && (st.valid & ZIP_STAT_MTIME)) p.mtime = st.mtime;
        pending.push_back(p);
        result = extractEntry(za, i, e.size, p.temp);
        if (!result) result.error = host::fromUtf8(e.name) + ": " + result.error;
      }
    }
    if (result && progress) progress(i + 1, entries.size(), host::fromUtf8(e.name));
  }
  zip_discard(za);
  if (result && check) {
    std::vector<Landed> landed;
    std::size_t p = 0;
    for (const ArchiveEntry& e : entries)
      if (!e.folder) {
        landed.push_back({host::fromUtf8(e.name), pending[p].target, pending[p].temp});
        ++p;
      }
    result = check(landed);
  }
  if (!result) {
    undo(pending, made);
    return result;
  }
  for (std::size_t i = 0; i < pending.size(); ++i) {
    const Pending& p = pending[i];
    if (p.mtime) {
      const timespec times[2] = {{p.mtime, 0}, {p.mtime, 0}};
      ::utimensat(AT_FDCWD, p.temp.c_str(), times, 0);
    }
    if (host::Status s = host::renameFile(p.temp, p.target, true); !s) {
      for (std::size_t j = i; j < pending.size(); ++j) removeQuietly(pending[j].temp);
      return Outcome::fail(s.message());
    }
  }
  return {};
}

}  // namespace backup
