// Finding possible duplicates at scale: 100,000 generated papers whose titles
// draw on a skewed vocabulary (so sorted neighbourhoods meet many near
// titles), a twentieth of them altered copies of earlier ones (a typo, a
// dropped subtitle, a bracketed note, a year off by one, a DOI on one side).
//   bench_possible_duplicates [papers]
// Prints wall and CPU time of the finder and the pairs it found.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "duplicates/possible_duplicates.h"

namespace {

double cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

std::vector<PaperFacts> generate(size_t count) {
    std::mt19937 random(20261215);
    std::vector<std::string> vocabulary;
    const char* syllables[] = {"ra", "to", "mi", "sen", "kol", "dar", "ve", "lis", "tum", "gra", "po", "nex"};
    for (int i = 0; i < 6000; ++i) {
        std::string word;
        int length = 2 + i % 3;
        for (int s = 0, v = i; s < length; ++s, v /= 12) word += syllables[(v + s * 7) % 12];
        vocabulary.push_back(word);
    }
    std::geometric_distribution<int> rank(0.004);  // a few words are common, most are rare
    std::uniform_int_distribution<int> title_length(4, 16), year(1990, 2024), volume(1, 60), page(1, 2000);
    auto surname = [&] { return vocabulary[random() % vocabulary.size()]; };

    std::vector<PaperFacts> papers;
    papers.reserve(count);
    while (papers.size() < count) {
        if (papers.size() > 10 && random() % 20 == 0) {
            PaperFacts copy = papers[random() % papers.size()];
            switch (random() % 5) {
                case 0: copy.title[copy.title.size() / 2] = 'q'; break;
                case 1: copy.title = copy.title.substr(0, copy.title.rfind(':') == std::string::npos ? copy.title.size() : copy.title.rfind(':')); break;
                case 2: copy.title += " [Review] [42 refs]"; break;
                case 3: copy.year = copy.year.value_or(2000) + 1; break;
                default: copy.doi = copy.doi.empty() ? "10.1000/x" + std::to_string(papers.size()) : ""; break;
            }
            papers.push_back(std::move(copy));
            continue;
        }
        PaperFacts paper;
        int words = title_length(random);
        for (int w = 0; w < words; ++w) {
            if (w) paper.title += w == words / 2 && random() % 3 == 0 ? ": " : " ";
            paper.title += vocabulary[std::min<size_t>(rank(random), vocabulary.size() - 1)];
        }
        paper.authors = surname() + ", A. and " + surname() + ", B.";
        paper.year = year(random);
        if (random() % 2) paper.doi = "10.1000/p" + std::to_string(papers.size());
        paper.volume = std::to_string(volume(random));
        int first = page(random);
        paper.pages = std::to_string(first) + "-" + std::to_string(first + 9);
        papers.push_back(std::move(paper));
    }
    return papers;
}

}  // namespace

int main(int argc, char** argv) {
    size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
    std::vector<PaperFacts> papers = generate(count);
    auto wall_start = std::chrono::steady_clock::now();
    double cpu_start = cpu_ms();
    std::vector<PossibleDuplicate> found = find_possible_duplicates(papers);
    double cpu = cpu_ms() - cpu_start;
    double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall_start).count();
    size_t likely = 0;
    for (const auto& pair : found) likely += pair.score >= kLikelyDuplicateScore;
    std::printf("possible duplicates among %zu papers: %7.1f ms wall %7.1f ms CPU (goal 2000 ms); %zu pairs, %zu likely\n",
                papers.size(), wall, cpu, found.size(), likely);
    return 0;
}
