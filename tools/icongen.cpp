// Draws the application icon (a green disc with a ring of four arcs around a leaf) and writes
// the package icons and a C++ source embedding the window icons.
//
//   vantoli-icongen <icon folder> <output .cpp>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace fs = std::filesystem;

namespace {

struct Rgba {
  double r, g, b, a;
};

// The colour of one point of the drawing, in a square from -1 to 1.
Rgba sample(double u, double v) {
  constexpr Rgba kTransparent{0, 0, 0, 0};
  constexpr Rgba kDisc{31, 117, 58, 255};
  constexpr Rgba kRing{221, 242, 214, 255};
  constexpr Rgba kLeaf{168, 219, 155, 255};
  double r = std::hypot(u, v);
  if (r > 0.96) {
    return kTransparent;
  }
  if (r >= 0.58 && r <= 0.74) {
    // Four arcs, parted at the diagonals.
    double angle = std::atan2(v, u) * 180.0 / M_PI;
    double from_diagonal = std::fmod(std::fabs(angle - 45.0) + 360.0, 90.0);
    from_diagonal = std::min(from_diagonal, 90.0 - from_diagonal);
    if (from_diagonal > 9.0) {
      return kRing;
    }
  }
  // A leaf along the rising diagonal: the meeting of two discs.
  double p = (u - v) / std::sqrt(2.0);
  double q = (u + v) / std::sqrt(2.0);
  constexpr double kRadius = 0.42, kOffset = 0.28;
  if (p * p + (q - kOffset) * (q - kOffset) <= kRadius * kRadius &&
      p * p + (q + kOffset) * (q + kOffset) <= kRadius * kRadius) {
    return kLeaf;
  }
  return kDisc;
}

std::vector<std::uint8_t> draw(int size) {
  constexpr int kSamples = 4;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          double u = ((x + (sx + 0.5) / kSamples) / size) * 2.0 - 1.0;
          double v = ((y + (sy + 0.5) / kSamples) / size) * 2.0 - 1.0;
          Rgba c = sample(u, v);
          r += c.r * c.a;
          g += c.g * c.a;
          b += c.b * c.a;
          a += c.a;
        }
      }
      auto* px = &pixels[(static_cast<std::size_t>(y) * size + x) * 4];
      constexpr double kCount = kSamples * kSamples;
      px[3] = static_cast<std::uint8_t>(std::lround(a / kCount));
      if (a > 0) {
        px[0] = static_cast<std::uint8_t>(std::lround(r / a));
        px[1] = static_cast<std::uint8_t>(std::lround(g / a));
        px[2] = static_cast<std::uint8_t>(std::lround(b / a));
      }
    }
  }
  return pixels;
}

std::vector<std::uint8_t> png(int size) {
  auto pixels = draw(size);
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, size,
                                               size, size * 4, nullptr, nullptr);
  gchar* buffer = nullptr;
  gsize length = 0;
  std::vector<std::uint8_t> out;
  if (gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, "png", nullptr, nullptr)) {
    out.assign(buffer, buffer + length);
    g_free(buffer);
  }
  g_object_unref(pixbuf);
  return out;
}

void put_le(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

void put_be(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 3; i >= 0; --i) {
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

std::vector<std::uint8_t> ico(const std::vector<int>& sizes) {
  std::vector<std::vector<std::uint8_t>> images;
  for (int size : sizes) {
    images.push_back(png(size));
  }
  std::vector<std::uint8_t> out;
  put_le(out, 0, 2);
  put_le(out, 1, 2);
  put_le(out, static_cast<std::uint32_t>(sizes.size()), 2);
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    out.push_back(static_cast<std::uint8_t>(sizes[i] >= 256 ? 0 : sizes[i]));
    out.push_back(static_cast<std::uint8_t>(sizes[i] >= 256 ? 0 : sizes[i]));
    out.push_back(0);
    out.push_back(0);
    put_le(out, 1, 2);
    put_le(out, 32, 2);
    put_le(out, static_cast<std::uint32_t>(images[i].size()), 4);
    put_le(out, offset, 4);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const auto& image : images) {
    out.insert(out.end(), image.begin(), image.end());
  }
  return out;
}

std::vector<std::uint8_t> icns() {
  const std::pair<const char*, int> kEntries[] = {{"icp4", 16},  {"icp5", 32},  {"icp6", 64},
                                                  {"ic07", 128}, {"ic08", 256}, {"ic09", 512}};
  std::vector<std::uint8_t> body;
  for (const auto& [type, size] : kEntries) {
    auto image = png(size);
    body.insert(body.end(), type, type + 4);
    put_be(body, static_cast<std::uint32_t>(image.size() + 8));
    body.insert(body.end(), image.begin(), image.end());
  }
  std::vector<std::uint8_t> out{'i', 'c', 'n', 's'};
  put_be(out, static_cast<std::uint32_t>(body.size() + 8));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

bool write_if_changed(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> old{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
  if (old == bytes) {
    return true;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

void write_array(std::ostream& out, const char* name, const std::vector<std::uint8_t>& bytes) {
  out << "const unsigned char " << name << "[] = {\n";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out << static_cast<unsigned>(bytes[i]) << ',';
    if (i % 24 == 23) {
      out << '\n';
    }
  }
  out << "};\n";
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: vantoli-icongen <icon folder> <output .cpp>\n";
    return 2;
  }
  fs::path folder = argv[1];
  std::error_code error;
  fs::create_directories(folder, error);
  bool ok = write_if_changed(folder / "32x32.png", png(32)) &&
            write_if_changed(folder / "128x128.png", png(128)) &&
            write_if_changed(folder / "128x128@2x.png", png(256)) &&
            write_if_changed(folder / "icon.ico", ico({16, 24, 32, 48, 64, 256})) &&
            write_if_changed(folder / "icon.icns", icns());

  std::ostringstream source;
  source << "// Generated by vantoli-icongen. Do not edit.\n"
         << "#include \"app/app_icon.hpp\"\n\nnamespace {\n";
  write_array(source, "kIcon32", png(32));
  write_array(source, "kIcon256", png(256));
  source << "} // namespace\n\nnamespace vantoli::app {\n\n"
         << "std::vector<std::span<const std::uint8_t>> app_icon_pngs() {\n"
         << "  return {std::span(kIcon32), std::span(kIcon256)};\n}\n\n"
         << "} // namespace vantoli::app\n";
  std::string text = source.str();
  ok = write_if_changed(argv[2], std::vector<std::uint8_t>(text.begin(), text.end())) && ok;
  if (!ok) {
    std::cerr << "vantoli-icongen: cannot write the icons\n";
    return 1;
  }
  return 0;
}
