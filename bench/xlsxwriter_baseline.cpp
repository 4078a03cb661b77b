// The baseline of bench_excelexport: the same 10,000 x 20 cells (texts,
// numbers, dates, each with its number format and a thin border) written
// with libxlsxwriter in a plain loop. A program of its own, so that the
// loop is timed with nothing of the program loaded beside it. Prints the
// processor seconds per workbook.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <xlsxwriter.h>

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s file rows iterations\n", argv[0]);
        return 2;
    }
    const int rows = std::atoi(argv[2]);
    const int iterations = std::atoi(argv[3]);
    const std::clock_t start = std::clock();
    for (int it = 0; it < iterations; ++it) {
        lxw_workbook *wb = workbook_new(argv[1]);
        lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
        lxw_format *text = workbook_add_format(wb);
        format_set_num_format(text, "@");
        format_set_border(text, LXW_BORDER_THIN);
        lxw_format *number = workbook_add_format(wb);
        format_set_num_format(number, "#,##0.00_ ");
        format_set_border(number, LXW_BORDER_THIN);
        lxw_format *date = workbook_add_format(wb);
        format_set_num_format(date, "yyyy-mm-dd");
        format_set_border(date, LXW_BORDER_THIN);
        for (int c = 0; c < 20; ++c)
            worksheet_write_string(ws, 0, c, ("列" + std::to_string(c)).c_str(), text);
        for (int r = 1; r <= rows; ++r) {
            for (int c = 0; c < 5; ++c)
                worksheet_write_string(ws, r, c, ("材料" + std::to_string(r) + "-" + std::to_string(c)).c_str(), text);
            for (int c = 5; c < 15; ++c)
                worksheet_write_number(ws, r, c, r * 1.25 + c, number);
            for (int c = 15; c < 20; ++c) {
                lxw_datetime d{2024, 1 + (r % 12), 1 + (r % 28), 0, 0, 0};
                worksheet_write_datetime(ws, r, c, &d, date);
            }
        }
        if (workbook_close(wb) != LXW_NO_ERROR)
            return 1;
    }
    std::printf("%.6f\n", double(std::clock() - start) / CLOCKS_PER_SEC / iterations);
    return 0;
}
