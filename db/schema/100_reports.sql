-- Bill report templates: one list per printing window (ReportClass, the
-- window's caption), numbered by OrderID within the list. ReportData holds
-- the template (the report engine's JSON format); Revision counts the
-- saved designs so a design saved over another counter's newer one is
-- refused.

CREATE TABLE tRctReport (
  ID {IDENTITY},
  ReportClass VARCHAR(100) NOT NULL,
  OrderID INTEGER NOT NULL,
  ReportName VARCHAR(100),
  ReportType VARCHAR(10) DEFAULT '标准式',
  ReportData {BLOB},
  Revision INTEGER DEFAULT 0 NOT NULL
);
CREATE UNIQUE INDEX ux_tRctReport_Order ON tRctReport ({CODEKEY(ReportClass)}, OrderID);
