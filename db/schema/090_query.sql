-- Query rules of the report centre: one rule per row, stored as a component
-- stream in ReportDB. FormName and ReportName together name a rule.
CREATE TABLE tQueryReport (
  Id {IDENTITY},
  FormName VARCHAR(30) NOT NULL,
  ReportName VARCHAR(30) NOT NULL,
  Descrition VARCHAR(60) NULL,
  ReportDB {BLOB} NULL,
  ReportMemo TEXT NULL,
  GroupCode VARCHAR(30) NULL,
  OrderIndex INTEGER NOT NULL DEFAULT 99999,
  SampleIMG {BLOB} NULL,
  VersionIndex INTEGER NOT NULL DEFAULT 0
);

CREATE UNIQUE INDEX ixQueryReportName ON tQueryReport (FormName, ReportName);

-- The page titles of printed report results: ReportTitle1 of the row whose
-- BusinssDB names the data database.
CREATE TABLE tAccount (
  Id {IDENTITY},
  BusinssDB VARCHAR(30) NULL,
  ReportTitle1 VARCHAR(100) NULL
);
