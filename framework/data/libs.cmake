# Word documents (.docx) are zip files: QuaZip writes them; it also unpacks
# .xlsx workbooks for the import loaders.
find_package(QuaZip-Qt6 REQUIRED)
target_link_libraries(${QZ_MODULE_TARGET} PUBLIC QuaZip::QuaZip)

# The import loaders: .xls workbooks through freexl, dBase tables through
# shapelib's DBF reader.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FREEXL REQUIRED IMPORTED_TARGET freexl)
pkg_check_modules(SHAPELIB REQUIRED IMPORTED_TARGET shapelib)
target_link_libraries(${QZ_MODULE_TARGET} PRIVATE PkgConfig::FREEXL PkgConfig::SHAPELIB)
