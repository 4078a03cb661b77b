-- The data dictionary of a new account set: the tables a report designer
-- picks from in the rule wizard (bills with their service and material
-- lines, customers, vehicles), each field with its caption and type word.

INSERT INTO tDictMst (TableName, CTableName, Systable) VALUES ('t_ReceptionMst', '美容工单', 0);
INSERT INTO tDictMst (TableName, CTableName, Systable) VALUES ('t_ReceptionDlt', '工单项目', 0);
INSERT INTO tDictMst (TableName, CTableName, Systable) VALUES ('t_ReceptionDlt2', '工单材料', 0);
INSERT INTO tDictMst (TableName, CTableName, Systable) VALUES ('t_Client', '客户档案', 0);
INSERT INTO tDictMst (TableName, CTableName, Systable) VALUES ('tVehicle', '车辆档案', 0);

INSERT INTO tDictDlt (TableName, FieldName, CFieldName, CanNull, FieldType) VALUES
  ('t_ReceptionMst', 'BillNo', '电脑单号', 0, 'VarChar'),
  ('t_ReceptionMst', 'ReBillNo', '手工单号', 1, 'VarChar'),
  ('t_ReceptionMst', 'BillDate', '日期', 1, 'DateTime'),
  ('t_ReceptionMst', 'INtime', '进厂日期', 1, 'DateTime'),
  ('t_ReceptionMst', 'Outtime', '出厂日期', 1, 'DateTime'),
  ('t_ReceptionMst', 'VIN', '车牌号', 1, 'VarChar'),
  ('t_ReceptionMst', 'CCode', '客户编号', 1, 'VarChar'),
  ('t_ReceptionMst', 'CName', '客户名称', 1, 'VarChar'),
  ('t_ReceptionMst', 'Model', '车型', 1, 'VarChar'),
  ('t_ReceptionMst', 'LinkMen', '送修人', 1, 'VarChar'),
  ('t_ReceptionMst', 'Tel', '普通电话', 1, 'VarChar'),
  ('t_ReceptionMst', 'HTel', '手机', 1, 'VarChar'),
  ('t_ReceptionMst', 'Mileage', '里程', 1, 'Float'),
  ('t_ReceptionMst', 'MainWorker', '主修员', 1, 'VarChar'),
  ('t_ReceptionMst', 'Receiver', '接单', 1, 'VarChar'),
  ('t_ReceptionMst', 'Settler', '结算员', 1, 'VarChar'),
  ('t_ReceptionMst', 'FwType', '服务类型', 1, 'VarChar'),
  ('t_ReceptionMst', 'CardNo', '卡号', 1, 'VarChar'),
  ('t_ReceptionMst', 'TimesAmount', '工时', 1, 'Money'),
  ('t_ReceptionMst', 'PartsAmount', '材料', 1, 'Money'),
  ('t_ReceptionMst', 'CostAmount', '成本', 1, 'Money'),
  ('t_ReceptionMst', 'TotalAmount', '金额', 1, 'Money'),
  ('t_ReceptionMst', 'Received', '已收', 1, 'Money'),
  ('t_ReceptionMst', 'DecAmount', '不收零头', 1, 'Money'),
  ('t_ReceptionMst', 'IsSettle', '已结算', 1, 'Bit'),
  ('t_ReceptionMst', 'SettleDate', '结算日期', 1, 'DateTime'),
  ('t_ReceptionMst', 'State', '状态', 1, 'VarChar'),
  ('t_ReceptionMst', 'Remark', '说明', 1, 'VarChar'),
  ('t_ReceptionMst', 'ShopNo', '店号', 1, 'VarChar');

INSERT INTO tDictDlt (TableName, FieldName, CFieldName, CanNull, FieldType) VALUES
  ('t_ReceptionDlt', 'BillNo', '电脑单号', 0, 'VarChar'),
  ('t_ReceptionDlt', 'ItemIndex', '序号', 1, 'Int'),
  ('t_ReceptionDlt', 'SItemCode', '项目编号', 1, 'VarChar'),
  ('t_ReceptionDlt', 'SItemName', '项目名称', 1, 'VarChar'),
  ('t_ReceptionDlt', 'TimePrice', '工时费', 1, 'Money'),
  ('t_ReceptionDlt', 'discount', '折扣', 1, 'Float'),
  ('t_ReceptionDlt', 'TimeAmount', '金额', 1, 'Money'),
  ('t_ReceptionDlt', 'PayType', '付款方式', 1, 'VarChar'),
  ('t_ReceptionDlt', 'Remark', '说明', 1, 'VarChar'),
  ('t_ReceptionDlt', 'ShopNo', '店号', 1, 'VarChar');

INSERT INTO tDictDlt (TableName, FieldName, CFieldName, CanNull, FieldType) VALUES
  ('t_ReceptionDlt2', 'BillNo', '电脑单号', 0, 'VarChar'),
  ('t_ReceptionDlt2', 'ItemIndex', '序号', 1, 'Int'),
  ('t_ReceptionDlt2', 'ItemCode', '材料编号', 1, 'VarChar'),
  ('t_ReceptionDlt2', 'ItemName', '材料名称', 1, 'VarChar'),
  ('t_ReceptionDlt2', 'Model', '规格', 1, 'VarChar'),
  ('t_ReceptionDlt2', 'Qty', '数量', 1, 'Float'),
  ('t_ReceptionDlt2', 'UnitCode', '单位', 1, 'VarChar'),
  ('t_ReceptionDlt2', 'Price', '价格', 1, 'Money'),
  ('t_ReceptionDlt2', 'discount', '折扣', 1, 'Float'),
  ('t_ReceptionDlt2', 'Amount', '金额', 1, 'Money'),
  ('t_ReceptionDlt2', 'CostPrice', '成本价', 1, 'Money'),
  ('t_ReceptionDlt2', 'PayType', '付款方式', 1, 'VarChar'),
  ('t_ReceptionDlt2', 'StorageName', '仓库', 1, 'VarChar'),
  ('t_ReceptionDlt2', 'ShopNo', '店号', 1, 'VarChar');

INSERT INTO tDictDlt (TableName, FieldName, CFieldName, CanNull, FieldType) VALUES
  ('t_Client', 'CCode', '客户编号', 0, 'VarChar'),
  ('t_Client', 'CName', '客户名称', 1, 'VarChar'),
  ('t_Client', 'ClientType', '客户类型', 1, 'VarChar'),
  ('t_Client', 'Linkmen', '联系人', 1, 'VarChar'),
  ('t_Client', 'Tel', '电话', 1, 'VarChar'),
  ('t_Client', 'HTel', '手机', 1, 'VarChar'),
  ('t_Client', 'Area', '地区', 1, 'VarChar'),
  ('t_Client', 'Addr', '地址', 1, 'VarChar'),
  ('t_Client', 'BornDate', '生日', 1, 'DateTime'),
  ('t_Client', 'CardNo', '卡号', 1, 'VarChar'),
  ('t_Client', 'Remark', '说明', 1, 'VarChar');

INSERT INTO tDictDlt (TableName, FieldName, CFieldName, CanNull, FieldType) VALUES
  ('tVehicle', 'VIN', '车牌号', 0, 'VarChar'),
  ('tVehicle', 'CCode', '客户编号', 1, 'VarChar'),
  ('tVehicle', 'CName', '客户名称', 1, 'VarChar'),
  ('tVehicle', 'LinkMen', '联系人', 1, 'VarChar'),
  ('tVehicle', 'Driver', '驾驶员', 1, 'VarChar'),
  ('tVehicle', 'Tel', '电话', 1, 'VarChar'),
  ('tVehicle', 'HTel', '手机', 1, 'VarChar'),
  ('tVehicle', 'Model', '车型', 1, 'VarChar'),
  ('tVehicle', 'EngineNo', '发动机号', 1, 'VarChar'),
  ('tVehicle', 'MarkNo', '车架号', 1, 'VarChar'),
  ('tVehicle', 'Mileage', '里程', 1, 'Float'),
  ('tVehicle', 'CardNo', '卡号', 1, 'VarChar'),
  ('tVehicle', 'YCheckDate', '年审日期', 1, 'DateTime'),
  ('tVehicle', 'InSureDate', '保险日期', 1, 'DateTime'),
  ('tVehicle', 'Remark', '说明', 1, 'VarChar');
