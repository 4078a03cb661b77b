# Word documents (.docx) are zip files: QuaZip writes them.
find_package(QuaZip-Qt6 REQUIRED)
target_link_libraries(${NAME} PUBLIC QuaZip::QuaZip)
