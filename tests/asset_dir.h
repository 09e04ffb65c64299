#pragma once

#include <filesystem>
#include <fstream>
#include <string>

// A scratch working directory holding a copy of the assets, which a test may
// then break; the simulator reads its assets relative to the working directory.
class AssetDir {
  public:
    AssetDir() : previous(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "elevator-XXXXXX").string();
        root = mkdtemp(pattern.data());
        for (const char* sub : {"Fonts", "Images"}) {
            std::filesystem::copy(previous / sub, root / sub);
        }
        std::filesystem::current_path(root);
    }
    AssetDir(const AssetDir&) = delete;
    AssetDir& operator=(const AssetDir&) = delete;
    ~AssetDir() {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(root);
    }

    void remove(const std::string& file) { std::filesystem::remove(root / file); }
    void write(const std::string& file, const std::string& bytes) {
        std::ofstream(root / file, std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string read(const std::string& file) const {
        std::ifstream in(root / file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

  private:
    std::filesystem::path previous;
    std::filesystem::path root;
};
