-- The catalogue of account sets, kept in the server's catalogue database
-- (the embedded engine: Data/qz_master.db). One row per account set.
CREATE TABLE IF NOT EXISTS VuroZededizu (
  Id {IDENTITY},
  DBName VARCHAR(30) NOT NULL,
  AcctName VARCHAR(60) NOT NULL,
  Dates TIMESTAMP NULL,
  IsShow SMALLINT NOT NULL DEFAULT 0,
  IsUse SMALLINT NOT NULL DEFAULT 0,
  StyleId SMALLINT NULL
);

-- One row per database; names compare without regard to letter case.
CREATE UNIQUE INDEX IF NOT EXISTS ixVuroZededizuDBName ON VuroZededizu ({CODEKEY(DBName)});
