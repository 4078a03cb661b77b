# Zip packages go through minizip: Word documents (.docx) are written and
# .xlsx workbooks unpacked with it (QzZip), and libxlsxwriter writes the
# spreadsheet export on it. One zip library only: QuaZip exports minizip's
# C names for its own, different functions, so beside libxlsxwriter one of
# the two would call into the other's.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QZ_MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(QZ_XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
target_link_libraries(${QZ_MODULE_TARGET} PRIVATE PkgConfig::QZ_MINIZIP PkgConfig::QZ_XLSXWRITER)

# The import loaders: .xls workbooks through freexl, dBase tables through
# shapelib's DBF reader.
pkg_check_modules(FREEXL REQUIRED IMPORTED_TARGET freexl)
pkg_check_modules(SHAPELIB REQUIRED IMPORTED_TARGET shapelib)
target_link_libraries(${QZ_MODULE_TARGET} PRIVATE PkgConfig::FREEXL PkgConfig::SHAPELIB)
